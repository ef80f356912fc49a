/*
 * Turns the profile's four texts into one AccessPolicy, then decides for each request whether its
 * source gets a reply. Parsing goes through all the keys before it gives up, so one run reports
 * every malformed value. The gate asks the address lists first and the rate limiter second, and
 * skips both when the policy restricts nothing.
 */
#include "net/access_policy.h"

#include <chrono>

#include "net/lm_wire.h"
#include "platform/system/number_text.h"
#include "platform/system/translate.h"

namespace {

std::string Setting(const char* key, const std::string& value) { return std::string(key) + "=" + value; }

std::optional<AddressList> ParseList(const char* key, const std::string& text,
                                     std::vector<std::string>& errors) {
  std::string why;
  auto list = AddressList::Parse(text, why);
  if (!list) errors.push_back(Setting(key, text) + ": " + why);
  return list;
}

// Any code not named here passes as a read, so a new command that changes state has to be added.
bool IsControl(signed char code) {
  return code == static_cast<signed char>(LmCommand::Start) || code == static_cast<signed char>(LmCommand::Stop) ||
         code == static_cast<signed char>(LmCommand::Low) || code == static_cast<signed char>(LmCommand::High);
}

}  // namespace

std::optional<AccessPolicy> ParseAccessPolicy(const AccessPolicyTexts& texts,
                                              std::vector<std::string>& errors) {
  // errors may already hold the caller's lines; only lines added below make the result nullopt.
  const std::size_t before = errors.size();
  AccessPolicy policy;
  if (!texts.bind.empty()) {
    if (const auto address = ParseIpv4(texts.bind)) {
      policy.bindAddress = *address;
    } else {
      errors.push_back(win::Format(win::Tr("%s: not an IPv4 address (a.b.c.d; empty for every local address)"),
                                   Setting(kNetworkBindKey, texts.bind).c_str()));
    }
  }
  if (auto allow = ParseList(kNetworkAllowKey, texts.allow, errors)) policy.allow = *allow;
  if (auto control = ParseList(kNetworkControlKey, texts.control, errors)) policy.control = *control;
  // Seven digits are just enough for kMaxNetworkRate, 1000000.
  if (const auto rate = win::ParseDecimalText(texts.rate, 7, kMaxNetworkRate)) {
    policy.rate = *rate;
  } else {
    errors.push_back(win::Format(win::Tr("%s: not a number of replies per second from 0 to %u"),
                                 Setting(kNetworkRateKey, texts.rate).c_str(), static_cast<unsigned>(kMaxNetworkRate)));
  }
  if (errors.size() != before) return std::nullopt;
  return policy;
}

// The limiter exists only for a nonzero rate, since RateLimiter needs perSecond above 0. A null
// limiter_ therefore means unlimited.
RequestGate::RequestGate(const AccessPolicy& policy)
    : policy_(policy),
      open_(policy.allow.IsAnyone() && policy.control.IsAnyone() && policy.rate == 0),
      limiter_(policy.rate != 0 ? std::make_unique<RateLimiter>(policy.rate) : nullptr) {}

// A control request needs its source in both lists; being in control alone admits nothing.
bool RequestGate::Listed(signed char code, std::uint32_t source) const {
  if (!policy_.allow.Contains(source)) return false;
  return !IsControl(code) || policy_.control.Contains(source);
}

bool RequestGate::Admit(signed char code, std::uint32_t source) {
  if (open_) return true;
  // Without a limiter the time does not matter, so the clock is not read.
  if (limiter_ == nullptr) return Listed(code, source);
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return Admit(code, source, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

bool RequestGate::Admit(signed char code, std::uint32_t source, std::int64_t nowNs) {
  if (!Listed(code, source)) return false;
  return limiter_ == nullptr || limiter_->Admit(source, nowNs);
}
