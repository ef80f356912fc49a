/*
 * Limits replies with one due time per source instead of a token count. Admit gets the slot from
 * SlotFor and moves its due time one interval ahead for each reply granted.
 */
#include "net/rate_limiter.h"

#include <algorithm>

RateLimiter::RateLimiter(unsigned perSecond)
    : intervalNs_(1'000'000'000 / std::max(1u, perSecond)),
      burst_(std::max(kMinBurst, perSecond)) {
  // At 10 per second the interval is 100 ms and the tolerance 900 ms: of eleven requests at one
  // instant, the tenth is 900 ms ahead and passes, the eleventh is refused.
  toleranceNs_ = intervalNs_ * static_cast<std::int64_t>(burst_ - 1);
}

RateLimiter::Slot& RateLimiter::SlotFor(std::uint32_t source, std::int64_t nowNs) {
  // Fibonacci hashing: neighbouring addresses land far apart.
  const std::uint32_t home = (source * 2654435769u) >> (32 - 12);
  static_assert(kSlots == 1u << 12);
  Slot* victim = nullptr;
  for (unsigned i = 0; i < kProbes; ++i) {
    Slot& slot = slots_[(home + i) & (kSlots - 1)];
    if (slot.due != 0 && slot.source == source) return slot;
    if (victim == nullptr || slot.due < victim->due) victim = &slot;
  }
  // A free or refilled slot forgets nothing; otherwise the nearest to refilled.
  victim->source = source;
  victim->due = nowNs;
  return *victim;
}

bool RateLimiter::Admit(std::uint32_t source, std::int64_t nowNs) {
  Slot& slot = SlotFor(source, nowNs);
  // A due time in the past counts as now, so a long silence never earns more than one full burst.
  const std::int64_t start = std::max(slot.due, nowNs);
  if (start - nowNs > toleranceNs_) return false;
  slot.due = start + intervalNs_;
  return true;
}
