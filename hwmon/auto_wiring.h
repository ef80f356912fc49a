// The automatic wiring of --board auto: the chips the kernel publishes,
// placed onto the monitor's fields by the chip families' rules
// (hwmon/chip_families.h). For each field in the window's order, the families
// are asked by priority, each family's candidates in its file's order, and a
// candidate takes the first feature of a matched chip, in the chip's input
// order, that fits the field's unit and that no earlier field took. Labels
// come first in the files, then input order; a current value never decides
// (a stopped fan is still the first fan). A field no rule places honestly
// stays unwired and shows "*".
#pragma once

#include <string>
#include <vector>

#include "hwmon/chip_families.h"
#include "hwmon/sensors_library.h"
#include "hwmon/wiring_file.h"

namespace hwmon {

struct AutoWiring {
  Wiring wiring;                    // concrete chip names and feature names
  std::vector<std::string> why;     // per line of wiring.fields: its comment
  std::vector<std::string> chips;   // the chips a family knows, in libsensors' order
  std::vector<std::string> others;  // the chips no family knows
};

AutoWiring ChooseWiring(const SensorsLibrary& library, const std::vector<ChipFamily>& families);

// The wiring as a file for --board hwmon:FILE, a comment on each line saying
// why, and one comment line for each field left unwired.
std::string FormatWiring(const AutoWiring& automatic);

}  // namespace hwmon
