// Latency figures of one closed-loop run: the median and the tail of the
// request round trips, from the individual samples.
#pragma once

#include <cstddef>
#include <vector>

struct LatencySummary {
  std::size_t samples = 0;
  double medianUs = 0;
  double p99Us = 0;
  double p999Us = 0;
  double maxUs = 0;
};

// Nearest-rank percentiles of the round trips (nanoseconds); sorts the
// samples in place. All zero for no samples.
LatencySummary SummarizeLatencies(std::vector<long long>& nanoseconds);
