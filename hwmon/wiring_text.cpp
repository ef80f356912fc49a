#include "hwmon/wiring_text.h"
#include "platform/system/translate.h"

#include <cstdio>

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

std::string FillText(const char* format, const std::string& a, const std::string& b,
                     const std::string& c) {
  const int size = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str(), c.c_str());
  if (size < 0) return format;
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, a.c_str(), b.c_str(), c.c_str());
  text.resize(static_cast<std::size_t>(size));
  return text;
}

}  // namespace hwmon
