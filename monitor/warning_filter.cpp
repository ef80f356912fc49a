/*
 * Works out the condition byte of each cycle: fan bits come straight from FindFanWarnings, while
 * each temperature goes through its own hold, which remembers earlier readings.
 */
#include "monitor/warning_filter.h"

#include <algorithm>

TemperatureHold NextTemperatureHold(TemperatureHold previous, double reading, double threshold,
                                    int delay, int hysteresis) {
  const int needed = std::max(delay, 1);
  if (previous.active) {
    // With threshold 60, delay 3 and hysteresis 5, the readings 61, 60, 62 begin the condition at
    // the third; 55 still holds it, 54.9 ends it and resets the run.
    if (reading < threshold - std::max(hysteresis, 0)) return {};
    return previous;
  }
  if (reading < threshold) return {};
  const int run = std::min(previous.run + 1, needed);
  return {run, run >= needed};
}

unsigned char WarningFilter::Apply(const DisplayTexts& texts, const WarningLimits& limits) {
  unsigned char conditions = FindFanWarnings(texts, limits);
  const TemperatureReadings t = ReadTemperatures(texts);
  const unsigned char thresholds[3] = {limits.cpuTemp, limits.pwrTemp, limits.sysTemp};
  const unsigned char bits[3] = {kWarnCpuHot, kWarnPwrHot, kWarnSysHot};
  for (int i = 0; i < 3; ++i) {
    holds_[i] = NextTemperatureHold(holds_[i], t.value[i], thresholds[i], limits.delay,
                                    limits.hysteresis);
    if (holds_[i].active) conditions |= bits[i];
  }
  return conditions;
}
