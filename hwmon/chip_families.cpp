/*
 * Finds the family files, loads them and tells which of them know a chip. LoadChipFamilies fixes
 * the order of the list and FamiliesOf keeps it, so a family's place there decides when it is
 * asked. FamilyMatches is the one test of a chip against a family.
 */
#include "hwmon/chip_families.h"

#include <dirent.h>
#include <fnmatch.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>

#include "platform/system/program_folder.h"

namespace hwmon {

std::string ChipFamilyFolder() {
  const std::string folder = win::ProgramFolder() + "/" + QUENTOR_FAMILIES_FROM_PROGRAM;
  // Named in messages: /usr/share/quentor/hwmon/auto, not /usr/bin/../share/...
  char resolved[PATH_MAX];
  // realpath fails for a folder that does not exist; the unresolved path then stands, and loading
  // from it finds no files.
  return realpath(folder.c_str(), resolved) != nullptr ? resolved : folder;
}

bool LoadChipFamilies(const std::string& folder, std::vector<ChipFamily>& families,
                      std::string& error) {
  families.clear();
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      const std::string suffix = ".wiring";
      if (name[0] != '.' && name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        names.push_back(name);
      }
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    ChipFamily family;
    family.path = folder + "/" + name;
    // On failure families keeps what was loaded before this file, not yet sorted by priority.
    if (!LoadWiringFile(family.path, family.wiring, error)) return false;
    if (!family.wiring.match.empty()) families.push_back(std::move(family));
  }
  // Stable, so equal priorities stay in name order, whatever order readdir gave: b at 10, a at 10
  // and c at 5 become c, a, b.
  std::stable_sort(families.begin(), families.end(), [](const ChipFamily& a, const ChipFamily& b) {
    return a.wiring.priority < b.wiring.priority;
  });
  return true;
}

bool FamilyMatches(const ChipFamily& family, const sensors_chip_name* chip) {
  for (const std::string& pattern : family.wiring.match) {
    // One matching pattern is enough: nct67* takes the prefix nct6798.
    if (fnmatch(pattern.c_str(), chip->prefix, 0) == 0) return true;
  }
  return false;
}

std::vector<std::string> FamiliesOf(const std::vector<ChipFamily>& families,
                                    const sensors_chip_name* chip) {
  std::vector<std::string> paths;
  for (const ChipFamily& family : families) {
    if (FamilyMatches(family, chip)) paths.push_back(family.path);
  }
  return paths;
}

}  // namespace hwmon
