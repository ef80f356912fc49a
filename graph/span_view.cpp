#include "graph/span_view.h"

#include <algorithm>
#include <cmath>

namespace graph {

namespace {

// The nearest sample with a value of the series before index `before`, or
// at or after index `after`.
void AddNeighbour(const std::vector<Sample>& s, std::size_t series, std::size_t before, std::size_t after,
                  std::vector<Point>& out, bool front) {
  if (front) {
    for (std::size_t i = before; i-- > 0;) {
      if (s[i].Has(series)) {
        out.push_back({s[i].time, s[i].values[series]});
        return;
      }
    }
    return;
  }
  for (std::size_t j = after; j < s.size(); ++j) {
    if (s[j].Has(series)) {
      out.push_back({s[j].time, s[j].values[series]});
      return;
    }
  }
}

}  // namespace

SpanPicture Picture(const SampleHistory& history, TimeMs from, TimeMs to, std::size_t buckets) {
  SpanPicture picture;
  const std::vector<Sample>& s = history.Samples();
  if (s.empty() || to <= from) return picture;
  buckets = std::max<std::size_t>(buckets, 1);
  const std::size_t begin = history.LowerBound(from);
  const std::size_t end = history.LowerBound(to + 1);
  for (std::size_t k = 0; k < kSeriesCount; ++k) AddNeighbour(s, k, begin, end, picture.points[k], true);
  std::array<double, kSeriesCount> sums{};
  const double width = static_cast<double>(to - from) / static_cast<double>(buckets);
  std::size_t i = begin;
  for (std::size_t bucket = 0; bucket < buckets && i < end; ++bucket) {
    // The bucket's samples are found by a search on the times, so the scan
    // below only compares values.
    const std::size_t stop =
        bucket + 1 == buckets ? end
                              : std::min(end, history.LowerBound(from + static_cast<TimeMs>(
                                                                      static_cast<double>(bucket + 1) * width)));
    if (stop <= i) continue;
    for (std::size_t k = 0; k < kSeriesCount; ++k) {
      std::size_t lo = stop, hi = stop, first = stop, last = stop, n = 0;
      float vlo = 0, vhi = 0;
      double sum = 0;
      for (std::size_t j = i; j < stop; ++j) {
        const float v = s[j].values[k];
        if (std::isnan(v)) continue;
        if (n == 0) {
          first = lo = hi = j;
          vlo = vhi = v;
        } else if (v < vlo) {
          lo = j;
          vlo = v;
        } else if (v > vhi) {
          hi = j;
          vhi = v;
        }
        last = j;
        sum += v;
        ++n;
      }
      if (n == 0) continue;
      SeriesStats& st = picture.stats[k];
      if (st.count == 0 || vlo < st.min) st.min = vlo;
      if (st.count == 0 || vhi > st.max) st.max = vhi;
      st.count += n;
      sums[k] += sum;
      std::vector<Point>& out = picture.points[k];
      if (n <= 2) {
        out.push_back({s[first].time, s[first].values[k]});
        if (n == 2) out.push_back({s[last].time, s[last].values[k]});
        continue;
      }
      const std::size_t a = std::min(lo, hi);
      const std::size_t b = std::max(lo, hi);
      out.push_back({s[a].time, s[a].values[k]});
      if (b != a) out.push_back({s[b].time, s[b].values[k]});
    }
    i = stop;
  }
  for (std::size_t k = 0; k < kSeriesCount; ++k) {
    AddNeighbour(s, k, begin, end, picture.points[k], false);
    if (picture.stats[k].count > 0) picture.stats[k].mean = sums[k] / static_cast<double>(picture.stats[k].count);
  }
  return picture;
}

std::vector<Point> Decimate(const SampleHistory& history, std::size_t series, TimeMs from, TimeMs to,
                            std::size_t buckets) {
  if (series >= kSeriesCount) return {};
  return Picture(history, from, to, buckets).points[series];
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
