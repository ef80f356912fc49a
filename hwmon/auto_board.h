// --board auto, the monitor's default: the first road that reaches a sensor
// chip, said in one line on standard error ("quentor: --board auto: ..."):
//   1. the kernel publishes an LM78 (lm78 driver), or an LM75 (lm75 driver)
//      at 0x49 or 0x48 where the profile's defaults read them: the default
//      wiring of --board hwmon, the same texts byte for byte;
//   2. the gate answers or /dev/port opens, no kernel driver holds the LM78's
//      ports, and an LM78 answers there: --board hw;
//   3. the kernel publishes other chips that the chip families know: the
//      automatic wiring (hwmon/auto_wiring.h), on the system's sensors.conf;
//   4. nothing: \\.\$QUENGATE refuses, with the reasons of each road and the
//      next steps for start-up to show (status 1).
#pragma once

#include <string>

namespace hwmon {

// Installs the board of the first road; lm78Port is the LM78's index port
// (the profile's PortLM78). False with error only for a chip family file
// that does not parse.
bool InstallAutoBoard(int lm78Port, std::string& error);

// --print-wiring: writes the automatic wiring to standard output as a file
// for --board hwmon:FILE and gives 0; when the road taken is another (or
// none), says which on standard error and gives 1.
int PrintAutoWiring(int lm78Port);

}  // namespace hwmon
