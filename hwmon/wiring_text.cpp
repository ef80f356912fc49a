/*
 * Words lists of names for messages, with fixed wording when a list is empty.
 */
#include "hwmon/wiring_text.h"

namespace hwmon {

std::string JoinText(const std::vector<std::string>& items) {
  if (items.empty()) return "nothing";
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ", ";
    text += item;
  }
  return text;
}

std::string FoundText(const std::vector<std::string>& chips) {
  // Tested first, since JoinText would yield "nothing" here.
  if (chips.empty()) return "libsensors found no chip at all";
  return "libsensors found " + JoinText(chips);
}

}  // namespace hwmon
