// libsensors, the library of lm-sensors, started once for the process: it
// scans /sys/class/hwmon for the chips that the kernel's drivers publish and
// names them as sensors.conf does ("lm78-isa-0290", "lm75-i2c-0-49",
// "k10temp-pci-00c3"). Its state is global and not thread-safe: one
// SensorsLibrary at a time, used under its own lock.
#pragma once

#include <sensors/error.h>
#include <sensors/sensors.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hwmon {

// Which configuration libsensors starts with.
//   kSystem  /etc/sensors3.conf (or /etc/sensors.conf) and /etc/sensors.d/*,
//            as the sensors command reads them; $QUENTOR_SENSORS_ETC names
//            another folder in the place of /etc (its sensors3.conf and
//            sensors.d), so that tests do not depend on the machine's files.
struct SensorsConfig {
  enum Kind { kEmpty, kSystem, kFile } kind = kEmpty;
  std::string path;  // for kFile
};

// One input of a chip: its feature ("in3", "temp1", "fan2", "vid") and the
// subfeature that holds the reading.
struct ChipInput {
  const sensors_chip_name* chip = nullptr;
  const sensors_feature* feature = nullptr;
  const sensors_subfeature* input = nullptr;
};

// A feature with a reading, as the chip lists it: its sysfs name ("temp1"),
// its label (from sensors.conf, else the kernel's, else the name) and kind.
struct ChipFeature {
  ChipInput input;
  std::string name;
  std::string label;
  sensors_feature_type type = SENSORS_FEATURE_UNKNOWN;
};

// The folder that stands for /etc in kSystem ($QUENTOR_SENSORS_ETC, else "").
std::string SensorsEtcOverride();

class SensorsLibrary {
 public:
  // kEmpty: no configuration at all (no labels, no compute lines: pin values);
  // kSystem: /etc/sensors3.conf and /etc/sensors.d; kFile: that file only.
  // nullptr with the reason in error when libsensors does not start.
  static std::unique_ptr<SensorsLibrary> Start(const SensorsConfig& config, std::string& error);
  ~SensorsLibrary();
  SensorsLibrary(const SensorsLibrary&) = delete;
  SensorsLibrary& operator=(const SensorsLibrary&) = delete;

  // The detected chips that match pattern (sensors.conf's form, wildcards
  // allowed: "nct6775-isa-*", "lm75-*-49"); false with a message in error for
  // a pattern libsensors cannot parse.
  bool Match(const std::string& pattern, std::vector<const sensors_chip_name*>& chips,
             std::string& error) const;
  // Every detected chip's name, for the messages that say what was found.
  std::vector<std::string> ChipNames() const;

  // The feature of chip named name (its sysfs name, "in3") or labelled name
  // (its label from the kernel or sensors.conf, "Vcore"), with the reading
  // subfeature of its kind; nullopt when the chip has none.
  std::optional<ChipInput> FindInput(const sensors_chip_name* chip, const std::string& name) const;
  // Every feature of the chip that has a reading, in the chip's order.
  std::vector<ChipFeature> Features(const sensors_chip_name* chip) const;
  // A further subfeature of the same feature (fan divisor); nullptr when absent.
  const sensors_subfeature* FindSubfeature(const ChipInput& input,
                                           sensors_subfeature_type type) const;
  // The names (and labels where they differ) of the chip's features with a reading.
  std::vector<std::string> InputNames(const sensors_chip_name* chip) const;

  // The value of one subfeature, in volts, degrees C or rpm (compute lines
  // applied); false with libsensors' reason in error.
  bool Read(const sensors_chip_name* chip, const sensors_subfeature* sub, double& value,
            std::string& error) const;

  // The name of the i2c adapter a chip sits on ("SMBus PIIX4 adapter port 0 at
  // 0b00"), empty when unknown.
  std::string AdapterName(const sensors_chip_name* chip) const;

  static std::string ChipName(const sensors_chip_name* chip);
  // Every detected chip, in libsensors' order.
  std::vector<const sensors_chip_name*> Chips() const;

 private:
  SensorsLibrary() = default;
  mutable std::mutex lock_;
};

}  // namespace hwmon
