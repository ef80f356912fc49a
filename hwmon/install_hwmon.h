// --board hwmon[:WIRING]: the kernel's hwmon drivers through libsensors,
// unprivileged, no port touched.
//   "hwmon"         the default wiring (hwmon/kernel_board.h): the LM78 and the
//                   LM75s as the kernel publishes them, behind the port bus;
//                   libsensors starts with an empty configuration.
//   "hwmon:WIRING"  a wiring file (hwmon/wiring_file.h, docs/hwmon.md) maps any
//                   chips' features onto the fields, installed as the
//                   measurement cycle's reading source; libsensors starts with
//                   the system's sensors.conf or the file's sensors-conf.
// \\.\$QUENGATE then opens when libsensors started and found at least one of
// the wired chips (with at least one wired feature); each missing chip or
// feature has been named once, and the monitor goes on with what it has. A
// refusal leaves its cause and the next steps (the chips found, the wiring
// files that fit them, or sensors-detect) for start-up
// (platform/ports/port_access_problem.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "hwmon/sensors_library.h"
#include "hwmon/wiring_file.h"

namespace hwmon {

// True when choice is "hwmon" or starts with "hwmon:".
bool IsHwmonBoard(std::string_view choice);

// Installs the backend; false with a message in error for a wiring file that
// cannot be read or parsed (nothing is installed then). A libsensors that does
// not start is not an error here: it is said, and the probe fails.
bool InstallHwmonBoard(std::string_view choice, std::string& error);

// The two halves, on a libsensors already started (--board auto chooses):
// the default wiring on an empty configuration, a wiring on the system's.
void InstallDefaultWiring(std::shared_ptr<SensorsLibrary> library);
void InstallWiring(std::shared_ptr<SensorsLibrary> library, const Wiring& wiring);

}  // namespace hwmon
