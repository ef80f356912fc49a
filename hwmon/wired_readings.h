// The monitor's fields from a wiring file: each wired field reads its chip
// feature through libsensors, with the labels and compute lines of the
// sensors.conf in use, and is shown as it is (volts, degrees C, rpm). A wired
// chip or feature that is missing, or of the wrong kind for its field, is
// named once; that field shows "*" and the others go on.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "hwmon/sensors_library.h"
#include "hwmon/wired_input.h"
#include "hwmon/wiring_file.h"
#include "monitor/reading_source.h"

namespace hwmon {

// Whether a feature of that kind can be shown in a field of that unit:
// temperatures as CPU/PWR/SYS, fans as Fan1..3, inN and the VID as voltages.
bool FeatureFits(FieldUnit unit, sensors_feature_type type);

class WiredReadings : public ReadingSource {
 public:
  WiredReadings(std::shared_ptr<const SensorsLibrary> library, const Wiring& wiring);

  // At least one wired field has its feature.
  bool HasInputs() const;

  void Read(FieldReadings& readings) override;

 private:
  std::shared_ptr<const SensorsLibrary> library_;
  std::vector<std::optional<WiredInput>> inputs_;  // by field
};

}  // namespace hwmon
