// The warning thresholds of a monitor's profile, as lines on the charts: the
// three temperatures at or above WarnCPUTemp, WarnPWRTemp and WarnSYSTemp
// (degrees, the low 8 bits of the value, as the monitor keeps them), and a
// watched fan (WarnFanN nonzero) at 0 rpm.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace graph {

struct Threshold {
  std::size_t series;  // series.h index
  float value;
};

struct ProfileThresholds {
  std::vector<Threshold> lines;
  std::string problem;  // why the profile gave none, else empty
};

ProfileThresholds ReadThresholds(const std::string& profilePath);

}  // namespace graph
