#include "hwmon/wired_input.h"

#include <utility>

#include "hwmon/report.h"
#include "platform/system/translate.h"

namespace hwmon {

WiredInput::WiredInput(const SensorsLibrary& library, const sensors_chip_name* chip,
                       const sensors_subfeature* subfeature, std::string field)
    : library_(&library), chip_(chip), subfeature_(subfeature), field_(std::move(field)) {}

std::optional<double> WiredInput::Read() {
  double value = 0;
  std::string error;
  if (library_->Read(chip_, subfeature_, value, error)) {
    last_ = value;
    return last_;
  }
  if (!reported_) {
    reported_ = true;
    Report(win::Format(last_ ? win::Tr("%s cannot be read (%s); %s keeps its previous value (said once)")
                             : win::Tr("%s cannot be read (%s); %s has no value until it can be read (said once)"),
                       Description().c_str(), error.c_str(), field_.c_str()));
  }
  return last_;
}

std::string WiredInput::Description() const {
  return win::Format(win::Tr("%s of %s"), subfeature_->name, SensorsLibrary::ChipName(chip_).c_str());
}

}  // namespace hwmon
