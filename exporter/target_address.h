// Where a target's requests go: HOST[:PORT] turned into an IPv4 address and
// UDP port, as QUENLINK::Create turns it (a text of digits and full stops is
// converted without a lookup, anything else is looked up by name).
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>

namespace exporter {

// The address, or nothing when the text names none: a port that is not 1 to
// 65535, a dotted-decimal text that inet_addr rejects (255.255.255.255
// included, as the library rejects it), a name without an IPv4 address. A
// name with several addresses gives the last, as the library's lookup does.
std::optional<sockaddr_in> ResolveTarget(const std::string& target);

}  // namespace exporter
