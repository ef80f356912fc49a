#include "hwmon/wired_readings.h"

#include <utility>

#include "hwmon/report.h"
#include "hwmon/wiring_text.h"
#include "monitor/display_texts.h"
#include "platform/system/translate.h"

namespace hwmon {
namespace {

const char* UnitWord(FieldUnit unit) {
  switch (unit) {
    case FieldUnit::Degrees:
      return win::TrNoop("a temperature");
    case FieldUnit::Rpm:
      return win::TrNoop("a fan");
    case FieldUnit::Volts:
      return win::TrNoop("a voltage");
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
    const std::string what = win::Format(win::Tr("%s, line %d"), field.c_str(), wired.line);
    std::vector<const sensors_chip_name*> chips;
    std::string error;
    if (!library_->Match(wired.chip, chips, error)) {
      Report(win::Format(win::Tr("%s (%s); %s shows *"), error.c_str(), what.c_str(), field.c_str()));
      continue;
    }
    if (chips.empty()) {
      Report(win::Format(win::Tr("no chip matches %s (%s); %s; %s shows *"), wired.chip.c_str(), what.c_str(),
                         FoundText(found).c_str(), field.c_str()));
      continue;
    }
    const sensors_chip_name* chip = chips.front();
    const std::string name = SensorsLibrary::ChipName(chip);
    if (chips.size() > 1) {
      Report(win::Format(win::Tr("%d chips match %s (%s); %s reads %s"), static_cast<int>(chips.size()),
                         wired.chip.c_str(), what.c_str(), field.c_str(), name.c_str()));
    }
    std::optional<ChipInput> input = library_->FindInput(chip, wired.feature);
    if (!input) {
      Report(win::Format(win::Tr("%s has no feature %s (%s); it has %s; %s shows *"), name.c_str(),
                         wired.feature.c_str(), what.c_str(), JoinText(library_->InputNames(chip)).c_str(),
                         field.c_str()));
      continue;
    }
    const FieldUnit unit = UnitOfField(static_cast<std::size_t>(wired.field));
    if (!FeatureFits(unit, input->feature->type)) {
      Report(win::Format(win::Tr("%s of %s is not %s (%s); %s shows *"), input->feature->name, name.c_str(),
                         win::Tr(UnitWord(unit)), what.c_str(), field.c_str()));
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
    // Slots without an input leave the caller's entry untouched. A wired input that has never been
    // read successfully stores an empty value instead.
    if (inputs_[i]) readings[i] = inputs_[i]->Read();
  }
}

}  // namespace hwmon
