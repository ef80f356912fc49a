// The wiring file of --board hwmon:WIRING: which chip feature each of the
// monitor's fields shows. Format (docs/hwmon.md):
//
//   # comment (also after a line's content)
//   sensors-conf = FILE        optional: this sensors.conf instead of the system's
//                              (a relative FILE is taken from the wiring file's folder)
//   FIELD = CHIP FEATURE       CHIP as libsensors names it, wildcards allowed
//                              ("nct6775-isa-*"); FEATURE its name ("in4", "temp2",
//                              "fan1", "vid") or its label, in double quotes when
//                              it has blanks ("PECI Agent 0")
//
// FIELD is one of CPU PWR SYS Fan1 Fan2 Fan3 VID VTT 3.3V +5V -5V +12V -12V
// (any case), each at most once; a field not named shows "*".
#pragma once

#include <string>
#include <vector>

namespace hwmon {

struct WiringLine {
  int field = 0;  // index in kDisplayFields
  std::string chip;
  std::string feature;
  int line = 0;
};

struct Wiring {
  std::string sensorsConf;  // empty: the system's configuration
  std::vector<WiringLine> fields;
};

// Parses text; false with "LINE: what is wrong" in error.
bool ParseWiring(const std::string& text, Wiring& wiring, std::string& error);
// Reads and parses the file; relative sensors-conf paths are resolved against
// its folder. False with "PATH:LINE: ..." or the read error in error.
bool LoadWiringFile(const std::string& path, Wiring& wiring, std::string& error);

}  // namespace hwmon
