// The thirteen quantities that quengraph plots, in its own order: the three
// temperatures, the three fans, the seven voltages (one chart each group).
// The names are the headless readings line's and quenctl's ("3.3V", "+5V").
#pragma once

#include <array>
#include <cstddef>

namespace graph {

enum class ChartKind { Temperatures = 0, Fans = 1, Voltages = 2 };
inline constexpr std::size_t kChartCount = 3;

struct SeriesInfo {
  const char* name;
  ChartKind chart;
  int decimals;     // as the monitor formats the value ("%2.1f", "%d", "%2.2f")
  unsigned colour;  // 0xRRGGBB of its line, one of its own among all thirteen
};

inline constexpr std::size_t kSeriesCount = 13;
inline constexpr std::array<SeriesInfo, kSeriesCount> kSeries = {{
    {"CPU", ChartKind::Temperatures, 1, 0xd62728},
    {"PWR", ChartKind::Temperatures, 1, 0x1f77b4},
    {"SYS", ChartKind::Temperatures, 1, 0x2ca02c},
    {"Fan1", ChartKind::Fans, 0, 0x9467bd},
    {"Fan2", ChartKind::Fans, 0, 0xff7f0e},
    {"Fan3", ChartKind::Fans, 0, 0x17becf},
    {"VID", ChartKind::Voltages, 2, 0x8c564b},
    {"VTT", ChartKind::Voltages, 2, 0xe377c2},
    {"3.3V", ChartKind::Voltages, 2, 0x7f7f7f},
    {"+5V", ChartKind::Voltages, 2, 0xbcbd22},
    {"-5V", ChartKind::Voltages, 2, 0x000080},
    {"+12V", ChartKind::Voltages, 2, 0x008000},
    {"-12V", ChartKind::Voltages, 2, 0x800000},
}};

// Index of the series of that name, or kSeriesCount.
constexpr std::size_t SeriesIndex(const char* name) {
  for (std::size_t i = 0; i < kSeriesCount; ++i) {
    const char* a = kSeries[i].name;
    const char* b = name;
    while (*a != '\0' && *a == *b) ++a, ++b;
    if (*a == *b) return i;
  }
  return kSeriesCount;
}

}  // namespace graph
