// One chip input that the monitor shows, read once per measurement: the value
// now, or, when the kernel answers the read with an error (EIO, ENODATA for a
// sensor that faults), the last good value, never a zero in its place. The
// first failure is said once, with the field that keeps its value.
#pragma once

#include <optional>
#include <string>

#include "hwmon/sensors_library.h"

namespace hwmon {

class WiredInput {
 public:
  // field: what the monitor shows the value as ("+5V", "CPU", "Fan2 divisor").
  WiredInput(const SensorsLibrary& library, const sensors_chip_name* chip,
             const sensors_subfeature* subfeature, std::string field);

  // nullopt only while the input has never been read.
  std::optional<double> Read();

  // "in3 of lm78-isa-0290"
  std::string Description() const;

 private:
  const SensorsLibrary* library_;
  const sensors_chip_name* chip_;
  const sensors_subfeature* subfeature_;
  std::string field_;
  std::optional<double> last_;
  bool reported_ = false;
};

}  // namespace hwmon
