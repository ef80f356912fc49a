// Why an address cannot be listened on, in the system's words: the HTTP
// library only says that binding failed, so the same steps are tried again
// here and the first refusal is named ("Address already in use", "Cannot
// assign requested address", or the resolver's text for an unknown name).
#pragma once

#include <string>

namespace exporter {

// host as --listen gave it (IPv6 without brackets); port 0 to 65535; told:
// the errno of the failed attempt, named when the address can be bound now.
std::string WhyCannotListen(const std::string& host, int port, int told);

// The options of the exporter's listening socket: SO_REUSEADDR alone. The
// HTTP library's default adds SO_REUSEPORT, with which a second exporter (or
// any program of the same user) could bind the same address and take a
// share of the scrapes instead of being refused.
void SetListenOptions(int fd);

}  // namespace exporter
