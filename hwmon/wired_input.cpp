#include "hwmon/wired_input.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "hwmon/report.h"
#include "hwmon/wiring_text.h"
#include "platform/system/translate.h"

namespace hwmon {

bool ValueRange::Holds(double value) const {
  if (!std::isfinite(value) || value < min || value > max) return false;
  if (!powersOfTwo) return true;
  for (double step = 1; step <= max; step *= 2) {
    if (value == step) return true;
  }
  return false;
}

WiredInput::WiredInput(const SensorsLibrary& library, const sensors_chip_name* chip,
                       const sensors_subfeature* subfeature, std::string field, ValueRange range,
                       std::string unread)
    : library_(&library),
      chip_(chip),
      subfeature_(subfeature),
      field_(std::move(field)),
      range_(range),
      unread_(std::move(unread)) {}

std::optional<double> WiredInput::Read() {
  double value = 0;
  std::string error;
  const bool read = library_->Read(chip_, subfeature_, value, error);
  if (read && range_.Holds(value)) {
    last_ = value;
    return last_;
  }
  if (!reported_) {
    reported_ = true;
    const std::string keeps = last_ ? win::Tr("keeps its previous value") : win::Tr(unread_.c_str());
    if (read) {
      char text[64];
      std::snprintf(text, sizeof text, "%g", value);
      Report(win::Format(win::Tr("%s reads %s, which is no value the sensor can give; %s %s (said once)"),
                         Description().c_str(), text, field_.c_str(), keeps.c_str()));
    } else {
      Report(win::Format(win::Tr("%s cannot be read (%s); %s %s (said once)"), Description().c_str(),
                         error.c_str(), field_.c_str(), keeps.c_str()));
    }
  }
  return last_;
}

std::string WiredInput::Description() const {
  return win::Format(win::Tr("%s of %s"), subfeature_->name, SensorsLibrary::ChipName(chip_).c_str());
}

}  // namespace hwmon
