// One chip input that the monitor shows, read once per measurement: the value
// now, or, when the kernel answers the read with an error (EIO, ENODATA for a
// sensor that faults) or with a value that is no measurement (not a finite
// number, or outside what the quantity can physically be: "nan", "1e400", a
// fan divisor of 256), the last good value, never a zero or a clamped value in
// its place. The first failure is said once, with the field that keeps its
// value.
#pragma once

#include <optional>
#include <string>

#include "hwmon/sensors_library.h"
#include "platform/system/translate.h"

namespace hwmon {

// The values a reading can take, in libsensors' units (volts, degrees C,
// rpm); steps: only the powers of two within (a fan divisor).
struct ValueRange {
  double min;
  double max;
  bool powersOfTwo = false;
  bool Holds(double value) const;
};

// What any chip's quantities can physically be, after sensors.conf's compute
// lines: no temperature below absolute zero or above 1000 degrees C, no
// supply rail beyond 1000 V, no fan turning backwards or faster than
// 1000000 rpm.
inline constexpr ValueRange kTemperatureRange{-273.15, 1000.0};
inline constexpr ValueRange kVoltageRange{-1000.0, 1000.0};
inline constexpr ValueRange kFanRange{0.0, 1000000.0};

class WiredInput {
 public:
  // field: what the monitor shows the value as ("+5V", "CPU", "Fan2 divisor");
  // range: the values that are readings; unread: what the field shows until
  // a first good read (for the message; an untranslated msgid, translated
  // when the message is said).
  WiredInput(const SensorsLibrary& library, const sensors_chip_name* chip,
             const sensors_subfeature* subfeature, std::string field, ValueRange range,
             std::string unread = win::TrNoop("has no value until it can be read"));

  // nullopt only while the input has never been read.
  std::optional<double> Read();

  // "in3 of lm78-isa-0290"
  std::string Description() const;

 private:
  const SensorsLibrary* library_;
  const sensors_chip_name* chip_;
  const sensors_subfeature* subfeature_;
  std::string field_;
  ValueRange range_;
  std::string unread_;
  std::optional<double> last_;
  bool reported_ = false;
};

}  // namespace hwmon
