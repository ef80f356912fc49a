#include "graph/span_view.h"

#include <algorithm>

namespace graph {

std::vector<Point> Decimate(const SampleHistory& history, std::size_t series, TimeMs from, TimeMs to,
                            std::size_t buckets) {
  std::vector<Point> out;
  const std::vector<Sample>& s = history.Samples();
  if (s.empty() || to <= from || series >= kSeriesCount) return out;
  buckets = std::max<std::size_t>(buckets, 1);
  std::size_t begin = history.LowerBound(from);
  std::size_t end = history.LowerBound(to + 1);
  // The nearest sample with a value outside the span on either side.
  for (std::size_t i = begin; i-- > 0;) {
    if (s[i].Has(series)) {
      out.push_back({s[i].time, s[i].values[series]});
      break;
    }
  }
  const double width = static_cast<double>(to - from) / static_cast<double>(buckets);
  const auto bucketOf = [&](TimeMs t) {
    return std::min(buckets - 1, static_cast<std::size_t>(static_cast<double>(t - from) / width));
  };
  std::size_t i = begin;
  while (i < end) {
    const std::size_t bucket = bucketOf(s[i].time);
    std::size_t lo = end, hi = end, n = 0, first = end, last = end;
    for (; i < end && bucketOf(s[i].time) == bucket; ++i) {
      if (!s[i].Has(series)) continue;
      const float v = s[i].values[series];
      if (n == 0) first = lo = hi = i;
      if (v < s[lo].values[series]) lo = i;
      if (v > s[hi].values[series]) hi = i;
      last = i;
      ++n;
    }
    if (n == 0) continue;
    if (n <= 2) {
      out.push_back({s[first].time, s[first].values[series]});
      if (n == 2) out.push_back({s[last].time, s[last].values[series]});
      continue;
    }
    const std::size_t a = std::min(lo, hi);
    const std::size_t b = std::max(lo, hi);
    out.push_back({s[a].time, s[a].values[series]});
    if (b != a) out.push_back({s[b].time, s[b].values[series]});
  }
  for (std::size_t j = end; j < s.size(); ++j) {
    if (s[j].Has(series)) {
      out.push_back({s[j].time, s[j].values[series]});
      break;
    }
  }
  return out;
}

std::array<SeriesStats, kSeriesCount> SpanStats(const SampleHistory& history, TimeMs from, TimeMs to) {
  std::array<SeriesStats, kSeriesCount> stats{};
  std::array<double, kSeriesCount> sums{};
  const std::vector<Sample>& s = history.Samples();
  const std::size_t end = history.LowerBound(to + 1);
  for (std::size_t i = history.LowerBound(from); i < end; ++i) {
    for (std::size_t k = 0; k < kSeriesCount; ++k) {
      if (!s[i].Has(k)) continue;
      const float v = s[i].values[k];
      SeriesStats& st = stats[k];
      if (st.count == 0 || v < st.min) st.min = v;
      if (st.count == 0 || v > st.max) st.max = v;
      sums[k] += v;
      ++st.count;
    }
  }
  for (std::size_t k = 0; k < kSeriesCount; ++k) {
    if (stats[k].count > 0) stats[k].mean = sums[k] / static_cast<double>(stats[k].count);
  }
  return stats;
}

std::vector<Band> Bands(const SampleHistory& history, TimeMs from, TimeMs to, TimeMs interval) {
  std::vector<Band> out;
  const std::vector<Sample>& s = history.Samples();
  std::size_t i = history.LowerBound(from);
  if (i > 0) --i;  // a run that began before the span
  const std::size_t end = history.LowerBound(to + 1);
  while (i < end) {
    if (s[i].state == SampleState::Measuring) {
      ++i;
      continue;
    }
    const SampleState state = s[i].state;
    const TimeMs start = s[i].time;
    std::size_t j = i;
    while (j + 1 < s.size() && s[j + 1].state == state) ++j;
    const TimeMs stop = j + 1 < s.size() ? s[j + 1].time : s[j].time + interval;
    const BandKind kind = state == SampleState::Warning  ? BandKind::Warning
                          : state == SampleState::Paused ? BandKind::Paused
                                                         : BandKind::Silent;
    const TimeMs a = std::max(start, from);
    const TimeMs b = std::min(stop, to);
    if (b > a) out.push_back({kind, a, b});
    i = j + 1;
  }
  return out;
}

}  // namespace graph
