#include "hwmon/wiring_text.h"
#include "platform/system/translate.h"

namespace hwmon {

std::string JoinText(const std::vector<std::string>& items) {
  if (items.empty()) return win::Tr("nothing");
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ", ";
    text += item;
  }
  return text;
}

std::string FoundText(const std::vector<std::string>& chips) {
  if (chips.empty()) return win::Tr("libsensors found no chip at all");
  return win::Format(win::Tr("libsensors found %s"), JoinText(chips).c_str());
}

}  // namespace hwmon
