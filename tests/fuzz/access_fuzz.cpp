// Fuzzes the access policy: any four profile values (split at newlines),
// then requests from sources taken from the rest of the input. Checks what
// must hold whatever the profile says: a value is accepted or refused with
// a reason, never half-read; an address that parses prints back to itself;
// the gate never admits a source the lists keep out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/access_policy.h"
#include "net/address_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string parts[5];
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t end = std::min(input.find('\n', at), input.size());
    parts[i] = input.substr(at, end - at);
    at = std::min(end + 1, input.size());
  }
  parts[4] = input.substr(at);
  if (const auto ip = ParseIpv4(parts[0])) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", *ip >> 24, (*ip >> 16) & 0xFF, (*ip >> 8) & 0xFF, *ip & 0xFF);
    if (parts[0] != text) std::abort();
  }
  std::vector<std::string> errors;
  const auto policy = ParseAccessPolicy({parts[0], parts[1], parts[2], parts[3]}, errors);
  if (policy.has_value() == !errors.empty()) std::abort();
  if (!policy) return 0;
  RequestGate gate(*policy);
  std::int64_t now = 1;
  for (std::size_t i = 0; i + 5 <= parts[4].size(); i += 5) {
    std::uint32_t source;
    std::memcpy(&source, parts[4].data() + i, sizeof source);
    const signed char code = static_cast<signed char>(static_cast<unsigned char>(parts[4][i + 4]) % 6);
    now += static_cast<unsigned char>(parts[4][i + 4]) * 1000;
    const bool admitted = gate.Admit(code, source, now);
    if (admitted && !policy->allow.Contains(source)) std::abort();
    if (admitted && code >= 2 && !policy->control.Contains(source)) std::abort();
    if (!admitted && policy->rate == 0 && policy->allow.Contains(source) &&
        (code < 2 || policy->control.Contains(source))) {
      std::abort();
    }
  }
  return 0;
}
