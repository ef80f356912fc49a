// What --board auto knows about the chip families of current PCs and laptops:
// one wiring file with match rules per family (hwmon/wiring_file.h), shipped
// in share/quentor/hwmon/auto/ beside the examples. Adding a chip is adding a
// file; nothing here names a chip.
#pragma once

#include <string>
#include <vector>

#include "hwmon/sensors_library.h"
#include "hwmon/wiring_file.h"

namespace hwmon {

struct ChipFamily {
  std::string path;  // the family's file
  Wiring wiring;     // its match rules and candidates
};

// The folder of the family files: share/quentor/hwmon/auto from the running
// program's folder (bin/..), where the build tree and an installation both
// keep them.
std::string ChipFamilyFolder();

// Every *.wiring file of folder that has match rules, by priority, then by
// file name. False with "PATH:LINE: ..." in error for a file that does not
// parse; a missing folder gives no families and no error.
bool LoadChipFamilies(const std::string& folder, std::vector<ChipFamily>& families,
                      std::string& error);

// Whether the chip's prefix (its kernel hwmon name) is one of the family's.
bool FamilyMatches(const ChipFamily& family, const sensors_chip_name* chip);

// The family files that know the chip, for the messages that name them.
std::vector<std::string> FamiliesOf(const std::vector<ChipFamily>& families,
                                    const sensors_chip_name* chip);

}  // namespace hwmon
