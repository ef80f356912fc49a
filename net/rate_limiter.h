// RateLimiter: replies per second per source address, a token bucket for
// each source (kept as the "theoretical arrival time" of the next reply, one
// 64-bit time per source), so that one flooding source is held to its rate
// while every other source keeps its own allowance.
//
// Each source may take a burst of Burst() replies at once and then one every
// 1/rate seconds. The table of sources has a fixed size, so that a flood from
// forged addresses costs no memory: a new source takes a free slot or the
// slot of a source whose bucket has refilled (which loses nothing), else the
// slot of the source nearest to refilled. Only then, with thousands of
// sources over their rate at the same moment, can a source regain part of
// its burst early.
#pragma once

#include <array>
#include <cstdint>

class RateLimiter {
 public:
  // perSecond > 0 replies per second per source.
  explicit RateLimiter(unsigned perSecond);

  // True when source (IPv4, any fixed byte order) may have a reply at
  // nowNs (a monotonic clock in nanoseconds, above 0), and takes one token; false
  // when it is over its rate, which costs it nothing.
  bool Admit(std::uint32_t source, std::int64_t nowNs);

  // The replies a source that was quiet may have at once: a second's worth,
  // at least kMinBurst.
  unsigned Burst() const { return burst_; }

  static constexpr unsigned kMinBurst = 4;
  static constexpr unsigned kSlots = 4096;  // a power of two
  static constexpr unsigned kProbes = 8;

 private:
  struct Slot {
    std::int64_t due = 0;  // when the bucket is full again; 0: free
    std::uint32_t source = 0;
  };
  Slot& SlotFor(std::uint32_t source, std::int64_t nowNs);

  std::int64_t intervalNs_;  // between two replies at the rate
  std::int64_t toleranceNs_;  // (burst - 1) intervals
  unsigned burst_;
  std::array<Slot, kSlots> slots_{};
};
