#include "bench/latency_summary.h"

#include <algorithm>
#include <cmath>

namespace {

// The smallest sample with at least fraction of all samples at or below it.
long long NearestRank(const std::vector<long long>& sorted, double fraction) {
  const double rank = std::ceil(fraction * static_cast<double>(sorted.size()));
  std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace

LatencySummary SummarizeLatencies(std::vector<long long>& ns) {
  LatencySummary s;
  s.samples = ns.size();
  if (ns.empty()) return s;
  std::sort(ns.begin(), ns.end());
  s.medianUs = NearestRank(ns, 0.5) / 1000.0;
  s.p99Us = NearestRank(ns, 0.99) / 1000.0;
  s.p999Us = NearestRank(ns, 0.999) / 1000.0;
  s.maxUs = ns.back() / 1000.0;
  return s;
}
