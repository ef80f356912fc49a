#include "hwmon/wired_readings.h"

#include <utility>

#include "hwmon/report.h"
#include "hwmon/wiring_text.h"
#include "monitor/display_texts.h"

namespace hwmon {
namespace {

const char* UnitWord(FieldUnit unit) {
  switch (unit) {
    case FieldUnit::Degrees:
      return "a temperature";
    case FieldUnit::Rpm:
      return "a fan";
    case FieldUnit::Volts:
      return "a voltage";
  }
  return "";
}

ValueRange RangeOf(FieldUnit unit) {
  switch (unit) {
    case FieldUnit::Degrees:
      return kTemperatureRange;
    case FieldUnit::Rpm:
      return kFanRange;
    case FieldUnit::Volts:
      return kVoltageRange;
  }
  return kVoltageRange;
}

}  // namespace

bool FeatureFits(FieldUnit unit, sensors_feature_type type) {
  switch (unit) {
    case FieldUnit::Degrees:
      return type == SENSORS_FEATURE_TEMP;
    case FieldUnit::Rpm:
      return type == SENSORS_FEATURE_FAN;
    case FieldUnit::Volts:
      return type == SENSORS_FEATURE_IN || type == SENSORS_FEATURE_VID;
  }
  return false;
}

WiredReadings::WiredReadings(std::shared_ptr<const SensorsLibrary> library, const Wiring& wiring)
    : library_(std::move(library)), inputs_(kDisplayFields.size()) {
  const std::vector<std::string> found = library_->ChipNames();
  for (const WiringLine& wired : wiring.fields) {
    const std::string field = kDisplayFields[wired.field].label;
    const std::string what = field + ", line " + std::to_string(wired.line);
    std::vector<const sensors_chip_name*> chips;
    std::string error;
    if (!library_->Match(wired.chip, chips, error)) {
      Report(error + " (" + what + "); " + field + " shows *");
      continue;
    }
    if (chips.empty()) {
      Report("no chip matches " + wired.chip + " (" + what + "); " + FoundText(found) + "; " +
             field + " shows *");
      continue;
    }
    const sensors_chip_name* chip = chips.front();
    const std::string name = SensorsLibrary::ChipName(chip);
    if (chips.size() > 1) {
      Report(std::to_string(chips.size()) + " chips match " + wired.chip + " (" + what + "); " +
             field + " reads " + name);
    }
    std::optional<ChipInput> input = library_->FindInput(chip, wired.feature);
    if (!input) {
      Report(name + " has no feature " + wired.feature + " (" + what + "); it has " +
             JoinText(library_->InputNames(chip)) + "; " + field + " shows *");
      continue;
    }
    const FieldUnit unit = UnitOfField(static_cast<std::size_t>(wired.field));
    if (!FeatureFits(unit, input->feature->type)) {
      Report(std::string(input->feature->name) + " of " + name + " is not " + UnitWord(unit) +
             " (" + what + "); " + field + " shows *");
      continue;
    }
    inputs_[wired.field].emplace(*library_, chip, input->input, field, RangeOf(unit));
  }
}

bool WiredReadings::HasInputs() const {
  for (const std::optional<WiredInput>& input : inputs_) {
    if (input) return true;
  }
  return false;
}

void WiredReadings::Read(FieldReadings& readings) {
  for (std::size_t i = 0; i < inputs_.size() && i < readings.size(); ++i) {
    if (inputs_[i]) readings[i] = inputs_[i]->Read();
  }
}

}  // namespace hwmon
