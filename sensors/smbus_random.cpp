/*
 * Keeps one lock-free generator state for the whole process and scales its numbers into back-off
 * pauses.
 */
#include "sensors/smbus_random.h"

#include <atomic>
#include <cstdint>

namespace {

// The classic rand() recurrence: x = x * 214013 + 2531011, output bits 16-30.
std::atomic<std::uint32_t> state{1};

constexpr std::uint32_t Step(std::uint32_t x) { return x * 214013u + 2531011u; }

}  // namespace

void SeedSmbusRandom(unsigned seed) { state.store(seed, std::memory_order_relaxed); }

int NextSmbusRandom() {
  std::uint32_t x = state.load(std::memory_order_relaxed);
  // A failed exchange reloads x with the current state, so concurrent callers each consume their
  // own step of the sequence.
  while (!state.compare_exchange_weak(x, Step(x), std::memory_order_relaxed)) {
  }
  return static_cast<int>((Step(x) >> 16) & kSmbusRandomMax);
}

unsigned SmbusBackoffPause(int r, int maxBackoffMs) {
  // The product is taken in 64 bits so that it cannot overflow. With r 16384 and maxBackoffMs 100
  // it gives 50, hence a pause of 51 ms.
  const long long scaled = static_cast<long long>(r) * maxBackoffMs / (kSmbusRandomMax + 1);
  return scaled < 0 ? 1u : static_cast<unsigned>(1 + scaled);
}
