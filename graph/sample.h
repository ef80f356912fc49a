// One moment of a monitor as quengraph keeps it: when, in what state, and
// the thirteen values (series.h order), NaN where there is no value.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "graph/series.h"

namespace graph {

// Milliseconds since the epoch (UTC).
using TimeMs = std::int64_t;

inline constexpr TimeMs kSecondMs = 1000;
inline constexpr TimeMs kDayMs = 24 * 3600 * kSecondMs;
// The longest span shown, and how far back the record and the log are kept.
inline constexpr TimeMs kKeptMs = 7 * kDayMs;

enum class SampleState : std::uint8_t {
  Measuring = 0,  // answered, running, no warning
  Warning = 1,    // answered, running, the monitor's warning state set
  Paused = 2,     // answered, measurement paused: no values
  Silent = 3,     // no (usable) answer: no values
};
inline constexpr int kStateCount = 4;

struct Sample {
  TimeMs time = 0;
  SampleState state = SampleState::Measuring;
  std::array<float, kSeriesCount> values;

  Sample() { values.fill(std::nanf("")); }
  bool Has(std::size_t series) const { return !std::isnan(values[series]); }
};

}  // namespace graph
