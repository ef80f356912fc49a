// Where a target's requests go: HOST[:PORT] turned into an IPv4 address and
// UDP port, as QUENLINK::Create turns it (a text of digits and full stops is
// converted without a lookup, anything else is looked up by name).
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace exporter {

// Each target's address, in order, or nothing when the text names none: a
// port that is not 1 to 65535, a dotted-decimal text that inet_addr rejects
// (255.255.255.255 included, as the library rejects it), a name without an
// IPv4 address. A name with several addresses gives the last, as the
// library's lookup does. The names are looked up all at once (getaddrinfo_a,
// the C library's own bounded pool of lookup threads), so a slow name server
// costs about one lookup's time, not one per name. Once abandoned is set the
// names not found yet have no address and the call returns within a tenth
// of a second.
std::vector<std::optional<sockaddr_in>> ResolveTargets(const std::vector<std::string>& targets,
                                                       const std::atomic<bool>& abandoned);

}  // namespace exporter
