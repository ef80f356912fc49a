// Where a measurement cycle takes its values when they do not come from the
// chip drivers: a process-wide source (the hwmon backend with a wiring file,
// hwmon/) that gives the thirteen fields in degrees C, rpm and volts as they
// are to be shown. The profile's adjustments (P5V, P12V, M12V, M5V), offsets
// (CPUTemp, PWRTemp, SYSTemp), retries and LM75 switches do not apply to such
// values: the source has done its own scaling (sensors.conf's compute lines).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

// One value per field in the order of kDisplayFields (monitor/display_texts.h);
// an empty one has no value (not wired, or never read): its text stays as it is.
using FieldReadings = std::array<std::optional<double>, 13>;

enum class FieldUnit { Degrees, Rpm, Volts };

// CPU, PWR and SYS are degrees, Fan1 to Fan3 rpm, the rest volts.
constexpr FieldUnit UnitOfField(std::size_t index) {
  return index < 3 ? FieldUnit::Degrees : index < 6 ? FieldUnit::Rpm : FieldUnit::Volts;
}

class ReadingSource {
 public:
  virtual ~ReadingSource() = default;
  // Fills every field it has a value for; called on the window's thread.
  virtual void Read(FieldReadings& readings) = 0;
};

// Installs the source (nullptr: the chip drivers again) and returns the one it
// replaces.
std::shared_ptr<ReadingSource> SetReadingSource(std::shared_ptr<ReadingSource> source);
std::shared_ptr<ReadingSource> GetReadingSource();
