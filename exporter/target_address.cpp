#include "exporter/target_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "net/lm_wire.h"
#include "platform/system/number_text.h"

namespace exporter {

namespace {

bool Numeric(const std::string& host) {
  return std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}


// The last IPv4 address of a lookup's list.
std::optional<in_addr> LastIpv4(const addrinfo* found) {
  std::optional<in_addr> last;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
      last = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    }
  }
  return last;
}

// The lookups of one call. A lookup that has begun cannot be cancelled, and
// the C library's thread writes into its request until it ends: abandoned
// lookups keep this object (it is let go, not freed).
struct Lookups {
  addrinfo hints{};
  std::vector<std::string> names;
  std::vector<gaicb> requests;
  std::vector<gaicb*> list;
};

// Waits for every request; false when abandoned first.
bool WaitAll(Lookups& l, const std::atomic<bool>& abandoned) {
  const timespec tenth{0, 100000000};
  for (;;) {
    std::vector<const gaicb*> pending;
    for (gaicb* r : l.list) {
      if (gai_error(r) == EAI_INPROGRESS) pending.push_back(r);
    }
    if (pending.empty()) return true;
    if (abandoned) return false;
    gai_suspend(pending.data(), static_cast<int>(pending.size()), &tenth);
  }
}

}  // namespace

std::vector<std::optional<sockaddr_in>> ResolveTargets(const std::vector<std::string>& targets,
                                                       const std::atomic<bool>& abandoned) {
  std::vector<std::optional<sockaddr_in>> out(targets.size());
  auto lookups = std::make_unique<Lookups>();
  std::map<std::string, std::size_t> byName;  // host -> its lookup
  std::vector<std::pair<std::size_t, std::size_t>> named;  // (target, lookup)
  for (std::size_t i = 0; i < targets.size(); ++i) {
    std::string host;
    unsigned short port = 0;
    if (!win::SplitHostPort(targets[i], LM_PORT, host, port)) continue;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (Numeric(host)) {
      a.sin_addr.s_addr = ::inet_addr(host.c_str());
      if (a.sin_addr.s_addr != INADDR_NONE) out[i] = a;
      continue;
    }
    out[i] = a;  // the address comes with the lookup
    const auto [at, added] = byName.emplace(host, lookups->names.size());
    if (added) lookups->names.push_back(host);
    named.emplace_back(i, at->second);
  }
  if (named.empty()) return out;

  Lookups& l = *lookups;
  l.hints.ai_family = AF_INET;
  l.hints.ai_socktype = SOCK_DGRAM;
  l.requests.resize(l.names.size());
  for (std::size_t k = 0; k < l.names.size(); ++k) {
    std::memset(&l.requests[k], 0, sizeof l.requests[k]);
    l.requests[k].ar_name = l.names[k].c_str();
    l.requests[k].ar_request = &l.hints;
    l.list.push_back(&l.requests[k]);
  }
  std::vector<bool> found(l.names.size(), false);
  std::vector<in_addr> address(l.names.size());
  if (!abandoned && getaddrinfo_a(GAI_NOWAIT, l.list.data(), static_cast<int>(l.list.size()), nullptr) == 0) {
    if (!WaitAll(l, abandoned)) {
      for (gaicb* r : l.list) gai_cancel(r);
      for (const auto& [target, lookup] : named) out[target].reset();
      lookups.release();  // still written by the lookups under way
      return out;
    }
    for (std::size_t k = 0; k < l.names.size(); ++k) {
      if (gai_error(&l.requests[k]) != 0) continue;
      if (const auto last = LastIpv4(l.requests[k].ar_result)) {
        found[k] = true;
        address[k] = *last;
      }
      ::freeaddrinfo(l.requests[k].ar_result);
    }
  } else {
    // No pool (out of memory or threads): the names one after the other.
    for (std::size_t k = 0; k < l.names.size() && !abandoned; ++k) {
      addrinfo* result = nullptr;
      if (::getaddrinfo(l.names[k].c_str(), nullptr, &l.hints, &result) != 0) continue;
      if (const auto last = LastIpv4(result)) {
        found[k] = true;
        address[k] = *last;
      }
      ::freeaddrinfo(result);
    }
  }
  for (const auto& [target, lookup] : named) {
    if (found[lookup]) {
      out[target]->sin_addr = address[lookup];
    } else {
      out[target].reset();
    }
  }
  return out;
}

}  // namespace exporter
