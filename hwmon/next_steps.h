// The next steps the monitor names when no road reaches a sensor chip, in the
// user's terms (translated with Tr; one whole sentence per text): what to
// install, which group to join, which board option or wiring file to use.
// Lines are joined with "\n".
#pragma once

#include <string>
#include <vector>

namespace hwmon {

// The port-access service: queninst and the group quentor.
std::string GateNextStep();

// --board hw without the gate or the rights to /dev/port: queninst and the
// group quentor, or the kernel's drivers.
std::string PortNextSteps();

// No chip that the road can read. chips: what libsensors found (empty:
// nothing, then sensors-detect and the modules to load); wiringFiles: the
// family files that know them (for --board hwmon, which does not use them).
std::string ChipNextSteps(const std::vector<std::string>& chips,
                          const std::vector<std::string>& wiringFiles);

// The last step of every list: the simulated board.
std::string SimNextStep();

}  // namespace hwmon
