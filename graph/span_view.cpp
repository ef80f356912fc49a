#include "graph/span_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace graph {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The index of the nearest sample with a value of the series before index
// `before` (front), or at or after index `after`; kNone if there is none.
std::size_t Neighbour(const std::vector<Sample>& s, std::size_t series, std::size_t before, std::size_t after,
                      bool front) {
  if (front) {
    for (std::size_t i = before; i-- > 0;) {
      if (s[i].Has(series)) return i;
    }
    return kNone;
  }
  for (std::size_t j = after; j < s.size(); ++j) {
    if (s[j].Has(series)) return j;
  }
  return kNone;
}

}  // namespace

TimeMs MedianStep(const std::vector<Sample>& samples) {
  if (samples.size() < 2) return 0;
  std::vector<TimeMs> steps;
  steps.reserve(samples.size() - 1);
  for (std::size_t i = 1; i < samples.size(); ++i) steps.push_back(samples[i].time - samples[i - 1].time);
  const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
  std::nth_element(steps.begin(), middle, steps.end());
  return *middle;
}

SpanPicture Picture(const SampleHistory& history, TimeMs from, TimeMs to, std::size_t buckets, TimeMs gap) {
  SpanPicture picture;
  const std::vector<Sample>& s = history.Samples();
  if (s.empty() || to <= from) return picture;
  buckets = std::max<std::size_t>(buckets, 1);
  const std::size_t begin = history.LowerBound(from);
  const std::size_t end = history.LowerBound(to + 1);
  // The sample index of each point, to find the gaps between points.
  std::array<std::vector<std::size_t>, kSeriesCount> at;
  std::array<std::size_t, kSeriesCount> after{};
  std::size_t low = begin;
  std::size_t high = end;
  for (std::size_t k = 0; k < kSeriesCount; ++k) {
    const std::size_t before = Neighbour(s, k, begin, end, true);
    if (before != kNone) {
      picture.points[k].push_back({s[before].time, s[before].values[k]});
      at[k].push_back(before);
      low = std::min(low, before);
    }
    after[k] = Neighbour(s, k, begin, end, false);
    if (after[k] != kNone) high = std::max(high, after[k] + 1);
  }
  // gaps: the indices of the samples that begin a line anew, ascending.
  // Those of the span are found bucket by bucket, while the bucket's samples
  // are in the cache anyway (a pass of its own over a week costs as much
  // again as the decimation).
  std::vector<std::size_t> gaps;
  const auto isGap = [&](std::size_t g) { return s[g].time - s[g - 1].time > gap; };
  for (std::size_t g = low + 1; g <= begin && g < s.size(); ++g) {
    if (isGap(g)) gaps.push_back(g);
  }
  bool cutHere = !gaps.empty() && gaps.back() == begin;
  std::array<double, kSeriesCount> sums{};
  const double width = static_cast<double>(to - from) / static_cast<double>(buckets);
  std::size_t i = begin;
  std::size_t bucket = 0;
  while (bucket < buckets && i < end) {
    // The bucket's samples are found by a search on the times, so the scan
    // below only compares values.
    std::size_t stop =
        bucket + 1 == buckets ? end
                              : std::min(end, history.LowerBound(from + static_cast<TimeMs>(
                                                                      static_cast<double>(bucket + 1) * width)));
    if (stop <= i) {
      ++bucket;
      continue;
    }
    // A bucket with a gap in it is two: its lowest and highest values are
    // taken on either side, so each line keeps its own ends.
    if (i > begin && !cutHere && isGap(i)) gaps.push_back(i);
    bool split = false;
    for (std::size_t j = i + 1; j < stop; ++j) {
      if (isGap(j)) {
        gaps.push_back(j);
        stop = j;
        split = true;
        break;
      }
    }
    cutHere = split;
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
      const auto add = [&](std::size_t j) {
        out.push_back({s[j].time, s[j].values[k]});
        at[k].push_back(j);
      };
      if (n <= 2) {
        add(first);
        if (n == 2) add(last);
        continue;
      }
      const std::size_t a = std::min(lo, hi);
      const std::size_t b = std::max(lo, hi);
      add(a);
      if (b != a) add(b);
    }
    i = stop;
    if (!split) ++bucket;
  }
  for (std::size_t g = std::max(end, begin + 1); g < high; ++g) {
    if (isGap(g)) gaps.push_back(g);
  }
  for (std::size_t k = 0; k < kSeriesCount; ++k) {
    if (after[k] != kNone) {
      picture.points[k].push_back({s[after[k]].time, s[after[k]].values[k]});
      at[k].push_back(after[k]);
    }
    if (picture.stats[k].count > 0) picture.stats[k].mean = sums[k] / static_cast<double>(picture.stats[k].count);
    if (gaps.empty()) continue;
    for (std::size_t p = 1; p < at[k].size(); ++p) {
      const auto g = std::upper_bound(gaps.begin(), gaps.end(), at[k][p - 1]);
      if (g != gaps.end() && *g <= at[k][p]) picture.breaks[k].push_back(p);
    }
  }
  return picture;
}

std::vector<Point> Decimate(const SampleHistory& history, std::size_t series, TimeMs from, TimeMs to,
                            std::size_t buckets, TimeMs gap) {
  if (series >= kSeriesCount) return {};
  return Picture(history, from, to, buckets, gap).points[series];
}

std::array<SeriesStats, kSeriesCount> SpanStats(const SampleHistory& history, TimeMs from, TimeMs to) {
  // One bucket and no gap: the figures do not depend on either.
  return Picture(history, from, to, 1, std::numeric_limits<TimeMs>::max()).stats;
}

std::vector<Band> Bands(const SampleHistory& history, TimeMs from, TimeMs to, TimeMs interval, TimeMs gap) {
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
    const auto near = [&](std::size_t k) { return k + 1 < s.size() && s[k + 1].time - s[k].time <= gap; };
    while (near(j) && s[j + 1].state == state) ++j;
    // Up to the next sample, unless nothing was recorded for a while after
    // the last one: then one interval, the time that sample stands for.
    const TimeMs stop = near(j) ? s[j + 1].time : s[j].time + interval;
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
