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
// (the whole label, any case), each at most once; a field not named shows "*".
//
// A chip family's file (hwmon/examples/auto/, what --board auto knows) is a
// wiring file with match rules:
//   match = PREFIX...          the chips it is for, by the first part of
//                              libsensors' name (the kernel's hwmon name:
//                              nct6798, k10temp, acpitz), shell wildcards allowed
//   priority = N               families with a lower N place a field first
//   FIELD = * FEATURE          "*" is the matched chip; FEATURE may hold shell
//                              wildcards ("AUXTIN*", fan*), matched against the
//                              feature's name and its label
// and a field may have several lines: the candidates in order of preference.
#pragma once

#include <string>
#include <vector>

namespace hwmon {

struct WiringLine {
  int field = 0;  // index in kDisplayFields
  std::string chip;
  std::string feature;
  int line = 0;
  std::string comment;  // the line's comment, without '#', trimmed
};

struct Wiring {
  std::string sensorsConf;  // empty: the system's configuration
  std::vector<WiringLine> fields;
  std::vector<std::string> match;  // a family's chip prefixes; empty in a plain wiring
  int priority = 50;
};

// Parses text; false with "LINE: what is wrong" in error.
bool ParseWiring(const std::string& text, Wiring& wiring, std::string& error);
// Reads and parses the file; relative sensors-conf paths are resolved against
// its folder. False with "PATH:LINE: ..." or the read error in error.
bool LoadWiringFile(const std::string& path, Wiring& wiring, std::string& error);

}  // namespace hwmon
