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
// nothing, then sensors-detect and the modules to load); familyFiles: the
// chip family files that know them; placedNone: --board auto found that
// those files place no field (else --board auto and --print-wiring are the
// next steps, never the family files themselves for --board hwmon:FILE).
std::string ChipNextSteps(const std::vector<std::string>& chips,
                          const std::vector<std::string>& familyFiles, bool placedNone);

// The last step of every list: the simulated board.
std::string SimNextStep();

}  // namespace hwmon
