#include "graph/span_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace graph {
namespace {

constexpr TimeMs kT0 = 1798624800000;
const std::size_t kCpu = SeriesIndex("CPU");
const std::size_t kFan1 = SeriesIndex("Fan1");
constexpr TimeMs kGap = GapAfter(2000);

Sample At(TimeMs t, float cpu, SampleState state = SampleState::Measuring) {
  Sample s;
  s.time = t;
  s.state = state;
  if (!std::isnan(cpu)) s.values[kCpu] = cpu;
  return s;
}

TEST(DecimateTest, AFewSamplesAreDrawnAsTheyAre) {
  SampleHistory h;
  for (int i = 0; i < 20; ++i) h.Add(At(kT0 + i * 2000, 40.0f + static_cast<float>(i)));
  const std::vector<Point> points = Decimate(h, kCpu, kT0, kT0 + 38000, 800, kGap);
  ASSERT_EQ(points.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(points[static_cast<std::size_t>(i)].time, kT0 + i * 2000);
    EXPECT_FLOAT_EQ(points[static_cast<std::size_t>(i)].value, 40.0f + static_cast<float>(i));
  }
  // A series without values draws nothing (never zeros).
  EXPECT_TRUE(Decimate(h, kFan1, kT0, kT0 + 38000, 800, kGap).empty());
}

TEST(DecimateTest, AWeekAtTwoSecondsKeepsEveryPeakInFewPoints) {
  SampleHistory h;
  const long n = 302400;
  for (long i = 0; i < n; ++i) {
    // A slow wave, with one sharp peak and one sharp dip a sample wide.
    float v = 40.0f + 5.0f * std::sin(static_cast<float>(i) / 5000.0f);
    if (i == 123457) v = 95.5f;
    if (i == 250001) v = -3.0f;
    h.Add(At(kT0 + i * 2000, v));
  }
  const TimeMs to = kT0 + (n - 1) * 2000;
  const std::vector<Point> points = Decimate(h, kCpu, kT0, to, 1200, kGap);
  EXPECT_LE(points.size(), 2u * 1200 + 2);
  EXPECT_GE(points.size(), 1200u);
  float hi = -1000, lo = 1000;
  for (std::size_t i = 1; i < points.size(); ++i) {
    ASSERT_LE(points[i - 1].time, points[i].time);
    hi = std::max(hi, points[i].value);
    lo = std::min(lo, points[i].value);
  }
  EXPECT_FLOAT_EQ(hi, 95.5f);
  EXPECT_FLOAT_EQ(lo, -3.0f);
  // The stats see every sample.
  const auto stats = SpanStats(h, kT0, to);
  EXPECT_EQ(stats[kCpu].count, static_cast<std::size_t>(n));
  EXPECT_FLOAT_EQ(stats[kCpu].max, 95.5f);
  EXPECT_FLOAT_EQ(stats[kCpu].min, -3.0f);
}

TEST(DecimateTest, TheLineReachesTheEdgesFromTheNearestSamplesOutside) {
  SampleHistory h;
  for (int i = 0; i < 10; ++i) h.Add(At(kT0 + i * 10000, static_cast<float>(i)));
  const std::vector<Point> points = Decimate(h, kCpu, kT0 + 25000, kT0 + 55000, 100, GapAfter(10000));
  ASSERT_EQ(points.size(), 5u);  // 20 s, then 30, 40, 50 s, then 60 s
  EXPECT_EQ(points.front().time, kT0 + 20000);
  EXPECT_EQ(points.back().time, kT0 + 60000);
}

TEST(SpanStatsTest, MinimumMaximumAndMeanOfTheSpanSkipMissingValues) {
  SampleHistory h;
  h.Add(At(kT0, 30.0f));
  h.Add(At(kT0 + 1000, 40.0f));
  h.Add(At(kT0 + 2000, std::nanf(""), SampleState::Silent));
  h.Add(At(kT0 + 3000, 50.0f));
  h.Add(At(kT0 + 4000, 90.0f));  // outside the span
  const auto stats = SpanStats(h, kT0, kT0 + 3000);
  EXPECT_EQ(stats[kCpu].count, 3u);
  EXPECT_FLOAT_EQ(stats[kCpu].min, 30.0f);
  EXPECT_FLOAT_EQ(stats[kCpu].max, 50.0f);
  EXPECT_DOUBLE_EQ(stats[kCpu].mean, 40.0);
  EXPECT_EQ(stats[kFan1].count, 0u);
}

TEST(BandsTest, RunsOfStatesBecomeBandsClippedToTheSpan) {
  SampleHistory h;
  const SampleState states[] = {
      SampleState::Measuring, SampleState::Paused,  SampleState::Paused,    SampleState::Measuring,
      SampleState::Warning,   SampleState::Warning, SampleState::Silent,    SampleState::Silent,
      SampleState::Silent,    SampleState::Measuring, SampleState::Silent,
  };
  for (std::size_t i = 0; i < std::size(states); ++i) h.Add(At(kT0 + static_cast<TimeMs>(i) * 2000, 1, states[i]));
  const std::vector<Band> bands = Bands(h, kT0, kT0 + 30000, 2000, kGap);
  ASSERT_EQ(bands.size(), 4u);
  EXPECT_EQ(bands[0].kind, BandKind::Paused);
  EXPECT_EQ(bands[0].from, kT0 + 2000);
  EXPECT_EQ(bands[0].to, kT0 + 6000);
  EXPECT_EQ(bands[1].kind, BandKind::Warning);
  EXPECT_EQ(bands[1].from, kT0 + 8000);
  EXPECT_EQ(bands[1].to, kT0 + 12000);
  EXPECT_EQ(bands[2].kind, BandKind::Silent);
  EXPECT_EQ(bands[2].to, kT0 + 18000);
  EXPECT_EQ(bands[3].kind, BandKind::Silent);  // the last sample: one interval wide
  EXPECT_EQ(bands[3].from, kT0 + 20000);
  EXPECT_EQ(bands[3].to, kT0 + 22000);
  // A band that began before the span is clipped to its start.
  const std::vector<Band> late = Bands(h, kT0 + 4000, kT0 + 10000, 2000, kGap);
  ASSERT_EQ(late.size(), 2u);
  EXPECT_EQ(late[0].from, kT0 + 4000);
  EXPECT_EQ(late[0].to, kT0 + 6000);
  EXPECT_EQ(late[1].to, kT0 + 10000);
}

// A restart: a warning at -5 h, nothing recorded, then samples every 2 s
// from -1 h. The band is one interval wide and no line crosses the 4 hours;
// the same for a run of one state on both sides of the gap, at any bucket
// width (a bucket that holds the gap is split at it).
TEST(GapTest, NoBandOrLineLastsOverTimeWithoutSamples) {
  constexpr TimeMs kHour = 3600 * kSecondMs;
  for (const SampleState after : {SampleState::Measuring, SampleState::Warning}) {
    SampleHistory h;
    h.Add(At(kT0 - 5 * kHour - 2000, 40.0f));
    h.Add(At(kT0 - 5 * kHour, 41.0f, SampleState::Warning));
    for (int i = 0; i < 1800; ++i) h.Add(At(kT0 - kHour + i * 2000, 50.0f, i < 3 ? after : SampleState::Measuring));
    const TimeMs end = kT0 - kHour + 1799 * 2000;
    const std::vector<Band> bands = Bands(h, end - 6 * kHour, end, 2000, kGap);
    ASSERT_GE(bands.size(), 1u);
    EXPECT_EQ(bands[0].kind, BandKind::Warning);
    EXPECT_EQ(bands[0].from, kT0 - 5 * kHour);
    EXPECT_EQ(bands[0].to, kT0 - 5 * kHour + 2000);
    if (after == SampleState::Warning) {
      ASSERT_EQ(bands.size(), 2u);
      EXPECT_EQ(bands[1].from, kT0 - kHour);
      EXPECT_EQ(bands[1].to, kT0 - kHour + 6000);
    } else {
      EXPECT_EQ(bands.size(), 1u);
    }
    for (const std::size_t buckets : {std::size_t{1}, std::size_t{7}, std::size_t{600}, std::size_t{20000}}) {
      const SpanPicture p = Picture(h, end - 6 * kHour, end, buckets, kGap);
      const std::vector<Point>& cpu = p.points[kCpu];
      ASSERT_EQ(p.breaks[kCpu].size(), 1u) << buckets;
      const std::size_t b = p.breaks[kCpu][0];
      ASSERT_GT(b, 0u);
      EXPECT_EQ(cpu[b - 1].time, kT0 - 5 * kHour) << buckets;
      EXPECT_EQ(cpu[b].time, kT0 - kHour) << buckets;
      for (std::size_t i = 1; i < cpu.size(); ++i) {
        if (i == b) continue;
        EXPECT_LE(cpu[i].time - cpu[i - 1].time, 2 * 6 * kHour / static_cast<TimeMs>(buckets) + 2000) << i;
      }
      EXPECT_TRUE(p.breaks[kFan1].empty());
    }
  }
  // The neighbour outside the span is no line's end across a gap either.
  SampleHistory h;
  h.Add(At(kT0, 1));
  h.Add(At(kT0 + kHour, 2));
  h.Add(At(kT0 + kHour + 2000, 3));
  const SpanPicture p = Picture(h, kT0 + 1000, kT0 + kHour + 2000, 100, kGap);
  ASSERT_EQ(p.points[kCpu].size(), 3u);
  EXPECT_EQ(p.breaks[kCpu], std::vector<std::size_t>{1});
  // Slower samples (a log at a longer interval) are no gap at their own pace.
  EXPECT_TRUE(Picture(h, kT0, kT0 + kHour + 2000, 100, GapAfter(kHour)).breaks[kCpu].empty());
}

TEST(GapTest, TheMedianStepIsThePaceOfMostSamples) {
  SampleHistory h;
  EXPECT_EQ(MedianStep(h.Samples()), 0);
  for (int i = 0; i < 10; ++i) h.Add(At(kT0 + i * 60000, 1));
  for (int i = 0; i < 3; ++i) h.Add(At(kT0 + 7 * 3600000 + i * 2000, 1));
  EXPECT_EQ(MedianStep(h.Samples()), 60000);
}

TEST(SampleHistoryTest, KeepsTimeOrderTakesThePastOnlyWhereNothingIsAndTrims) {
  SampleHistory h;
  h.Add(At(kT0 + 10000, 1));
  h.Add(At(kT0 + 14000, 3));
  h.Add(At(kT0 + 12000, 2));  // late: put in its place
  ASSERT_EQ(h.Samples().size(), 3u);
  EXPECT_FLOAT_EQ(h.Samples()[1].values[kCpu], 2);
  // The log's lines at moments the record covers are not taken twice.
  h.AddPast({At(kT0, 7), At(kT0 + 12500, 8), At(kT0 + 30000, 9)}, 2000);
  ASSERT_EQ(h.Samples().size(), 5u);
  EXPECT_EQ(h.First(), kT0);
  EXPECT_EQ(h.Last(), kT0 + 30000);
  const std::optional<Sample> near = h.Nearest(kT0 + 12900, 1000);
  ASSERT_TRUE(near);
  EXPECT_EQ(near->time, kT0 + 12000);
  EXPECT_FALSE(h.Nearest(kT0 + 20000, 1000));
  h.Trim(kT0 + kKeptMs + 20000);
  EXPECT_EQ(h.First(), kT0 + 30000);
}

}  // namespace
}  // namespace graph
