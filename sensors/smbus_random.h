// The process-wide pseudo-random generator of the SMBus back-off: 15-bit
// numbers (0..32767) from a linear congruential generator, as the C library's
// rand() of the original platform gave them.
#pragma once

constexpr int kSmbusRandomMax = 32767;

void SeedSmbusRandom(unsigned seed);
int NextSmbusRandom();

// The pause after a timed-out wait: 1 + floor(r x maxBackoffMs / 32768)
// milliseconds, never less than 1 (maxBackoffMs below 1 gives 1).
unsigned SmbusBackoffPause(int r, int maxBackoffMs);
