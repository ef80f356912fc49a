// Why an address cannot be listened on, in the system's words: the HTTP
// library only says that binding failed, so the same steps are tried again
// here and the first refusal is named ("Address already in use", "Cannot
// assign requested address", or the resolver's text for an unknown name).
#pragma once

#include <string>

namespace exporter {

// host as --listen gave it (IPv6 without brackets); port 0 to 65535.
std::string WhyCannotListen(const std::string& host, int port);

}  // namespace exporter
