/*
 * Turns the chips the sensors library lists into a wiring with concrete names, and writes such a
 * wiring as text. ChooseWiring first gathers the chips each family matches, then walks the display
 * fields, so an earlier field wins a feature that two could use. It appends to wiring.fields and
 * why in step, and FormatWiring pairs the two by index.
 */
#include "hwmon/auto_wiring.h"

#include <fnmatch.h>

#include <cstdio>
#include <set>
#include <utility>

#include "hwmon/wired_readings.h"
#include "hwmon/wiring_text.h"
#include "monitor/display_texts.h"
#include "monitor/reading_source.h"

namespace hwmon {
namespace {

// A pattern may hit the feature's name or its label, and case counts: CPU* takes temp2 if that is
// labelled CPUTIN.
bool FeatureMatches(const std::string& pattern, const ChipFeature& feature) {
  return fnmatch(pattern.c_str(), feature.name.c_str(), 0) == 0 ||
         fnmatch(pattern.c_str(), feature.label.c_str(), 0) == 0;
}

std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct MatchedChip {
  const sensors_chip_name* chip;
  std::vector<ChipFeature> features;
};

}  // namespace

AutoWiring ChooseWiring(const SensorsLibrary& library, const std::vector<ChipFamily>& families) {
  AutoWiring automatic;
  // Per family, the chips it knows, with their features.
  std::vector<std::vector<MatchedChip>> matched(families.size());
  for (const sensors_chip_name* chip : library.Chips()) {
    bool known = false;
    // No break after a match: a chip joins the list of each family that knows it, so a later
    // family can still fill fields the first one left open.
    for (std::size_t f = 0; f < families.size(); ++f) {
      if (!FamilyMatches(families[f], chip)) continue;
      matched[f].push_back(MatchedChip{chip, library.Features(chip)});
      known = true;
    }
    (known ? automatic.chips : automatic.others).push_back(SensorsLibrary::ChipName(chip));
  }

  // Keyed by chip and name, since two chips can both have a temp1; a chip listed under two
  // families still gives each feature only once.
  std::set<std::pair<const sensors_chip_name*, std::string>> taken;
  for (std::size_t field = 0; field < kDisplayFields.size(); ++field) {
    const FieldUnit unit = UnitOfField(field);
    bool placed = false;
    for (std::size_t f = 0; f < families.size() && !placed; ++f) {
      for (const WiringLine& candidate : families[f].wiring.fields) {
        // A break leaves only the innermost loop, so the outer loops test placed too.
        if (placed) break;
        if (candidate.field != static_cast<int>(field)) continue;
        for (const MatchedChip& chip : matched[f]) {
          if (placed) break;
          for (const ChipFeature& feature : chip.features) {
            if (!FeatureFits(unit, feature.type) || !FeatureMatches(candidate.feature, feature) ||
                taken.count({chip.chip, feature.name}) != 0) {
              continue;
            }
            taken.insert({chip.chip, feature.name});
            WiringLine line;
            line.field = static_cast<int>(field);
            line.chip = SensorsLibrary::ChipName(chip.chip);
            // The name, not the pattern that matched, so that the line points to one feature.
            line.feature = feature.name;
            line.line = static_cast<int>(automatic.wiring.fields.size()) + 1;
            automatic.wiring.fields.push_back(line);
            std::string why;
            // Label CPUTIN on temp2, pattern CPU* and no comment in x.wiring give: "CPUTIN":
            // matches CPU* (x.wiring).
            if (feature.label != feature.name) why = "\"" + feature.label + "\": ";
            why += candidate.comment.empty() ? "matches " + candidate.feature : candidate.comment;
            why += " (" + FileName(families[f].path) + ")";
            automatic.why.push_back(why);
            placed = true;
            break;
          }
        }
      }
    }
  }
  return automatic;
}

std::string FormatWiring(const AutoWiring& automatic) {
  std::string text = "# QUENTOR wiring chosen by quentor --board auto for " +
                     JoinText(automatic.chips) +
                     ".\n"
                     "# Save it, edit it, and use it with: quentor --board hwmon:FILE\n"
                     "# FIELD = CHIP FEATURE  # why (the chip family's file)\n";
  if (!automatic.others.empty()) {
    text += "# No family file knows " + JoinText(automatic.others) + ".\n";
  }
  text += "\n";
  std::vector<bool> wired(kDisplayFields.size(), false);
  for (std::size_t i = 0; i < automatic.wiring.fields.size(); ++i) {
    const WiringLine& line = automatic.wiring.fields[i];
    // No range check here: field must be an index into kDisplayFields, as those from ChooseWiring
    // are.
    wired[line.field] = true;
    char head[160];
    std::snprintf(head, sizeof head, "%-4s = %s %s", kDisplayFields[line.field].label,
                  line.chip.c_str(), line.feature.c_str());
    // Lines up the comments: a 16-character chip name with temp2 makes 4 + 3 + 16 + 1 + 5 = 29, so
    // 7 blanks follow; a head over 36 pushes its comment to the right.
    char padded[200];
    std::snprintf(padded, sizeof padded, "%-36s", head);
    text += std::string(padded) + "  # " + automatic.why[i] + "\n";
  }
  for (std::size_t field = 0; field < kDisplayFields.size(); ++field) {
    if (wired[field]) continue;
    text += std::string("# ") + kDisplayFields[field].label +
            ": no input of these chips is known to carry it; it shows *\n";
  }
  return text;
}

}  // namespace hwmon
