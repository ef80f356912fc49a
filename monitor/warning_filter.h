// When a temperature condition begins and ends, with WarnDelay and
// WarnHysteresis. A reading that wanders around its threshold (a CPU that
// touches 60.0 for one cycle under a burst of load) would otherwise start and
// end a warning on every other cycle, and so a box, a notification and a run
// of the warning command each time.
//
//   begin: the reading has been at or above the threshold for WarnDelay
//          consecutive measurements (0 and 1 both mean at the first one);
//   end:   the reading is below threshold - WarnHysteresis.
//
// With both 0 a condition holds exactly while the reading is at or above the
// threshold, on every single cycle, as FindWarnings judges it. Negative values
// count as 0. The fan conditions are not shaped: a stopped fan is a fact, not a
// reading near a limit.
#pragma once

#include "monitor/display_texts.h"
#include "monitor/warnings.h"

// The state of one temperature condition between measurements.
struct TemperatureHold {
  int run = 0;          // consecutive readings at or above the threshold, up to the delay
  bool active = false;  // the condition holds

  bool operator==(const TemperatureHold&) const = default;
};

// One measurement of one temperature: the state after reading.
TemperatureHold NextTemperatureHold(TemperatureHold previous, double reading, double threshold,
                                    int delay, int hysteresis);

// The six conditions of each cycle, the temperatures through their holds.
// Lives as long as the monitor; window thread only.
class WarningFilter {
 public:
  unsigned char Apply(const DisplayTexts& texts, const WarningLimits& limits);

 private:
  TemperatureHold holds_[3];
};
