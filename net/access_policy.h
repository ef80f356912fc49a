// Who may talk to the monitor's status server: the local address it binds
// to, who may read (Test, Get), who may control (Start, Stop, Low, High), and
// how many replies a second each source may have. The server consults a
// RequestGate for every request before it acts; a refused request gets no
// reply and changes nothing. The defaults (every address, anyone, unlimited)
// are the open server of the protocol.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/access_keys.h"
#include "net/address_list.h"
#include "net/rate_limiter.h"

// The largest NetworkRate: a reply every microsecond.
inline constexpr unsigned kMaxNetworkRate = 1'000'000;

struct AccessPolicy {
  std::uint32_t bindAddress = 0;  // host order; 0: every local address
  AddressList allow = AddressList::Anyone();
  AddressList control = AddressList::Anyone();
  unsigned rate = 0;  // replies per second per source; 0: unlimited
};

// The values of the four keys as the profile holds them (trimmed).
struct AccessPolicyTexts {
  std::string bind;     // NetworkBind: empty, or an IPv4 address
  std::string allow;    // NetworkAllow: an AddressList
  std::string control;  // NetworkControl: an AddressList
  std::string rate;     // NetworkRate: a decimal number 0 to kMaxNetworkRate
};

// The policy, or nullopt and one line per malformed key in errors, each
// "Key=value: reason". A malformed key never falls back to a wider default.
std::optional<AccessPolicy> ParseAccessPolicy(const AccessPolicyTexts& texts,
                                              std::vector<std::string>& errors);

class RequestGate {
 public:
  explicit RequestGate(const AccessPolicy& policy);

  // Whether a request with this code (0 to 5) from source (IPv4, host
  // order) is answered: reads must be allowed, controls allowed and also
  // permitted to control, and the source must be within its rate (only
  // requests that pass the lists count against it).
  bool Admit(signed char code, std::uint32_t source);
  // The same at nowNs of a monotonic clock (above 0), for tests.
  bool Admit(signed char code, std::uint32_t source, std::int64_t nowNs);

 private:
  bool Listed(signed char code, std::uint32_t source) const;

  AccessPolicy policy_;
  bool open_;  // anyone, unlimited: nothing to check
  std::unique_ptr<RateLimiter> limiter_;
};
