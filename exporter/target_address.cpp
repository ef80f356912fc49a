#include "exporter/target_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "net/lm_wire.h"
#include "platform/system/number_text.h"

namespace exporter {

namespace {

bool Numeric(const std::string& host) {
  return std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// "host" or "host:port" with port 1 to 65535.
bool Split(const std::string& target, std::string& host, unsigned short& port) {
  const std::size_t colon = target.rfind(':');
  host = target.substr(0, colon);
  port = LM_PORT;
  if (colon == std::string::npos) return true;
  const auto given = win::ParsePort(std::string_view(target).substr(colon + 1));
  if (given) port = *given;
  return given.has_value();
}

}  // namespace

std::optional<sockaddr_in> ResolveTarget(const std::string& target) {
  std::string host;
  unsigned short port = 0;
  if (!Split(target, host, port)) return std::nullopt;
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  if (Numeric(host)) {
    const in_addr_t address = ::inet_addr(host.c_str());
    if (address == INADDR_NONE) return std::nullopt;
    out.sin_addr.s_addr = address;
    return out;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  bool any = false;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    out.sin_addr = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    any = true;
  }
  ::freeaddrinfo(found);
  if (!any) return std::nullopt;
  return out;
}

}  // namespace exporter
