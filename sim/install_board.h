// The monitor's --board option: which port bus backend the process uses, and
// the matching \\.\$QUENGATE device.
#pragma once

#include <string>
#include <string_view>

namespace sim {

// choice is one of
//   "hw"        the real mainboard through quengate, or /dev/port when no gate
//               answers (platform/ports/hardware_port_bus.h); $QUENGATE opens
//               exactly when that road works. There is no fallback to the
//               simulated board.
//   "sim:FILE"  the simulated board of scenario FILE (sim/board.h); $QUENGATE
//               opens unless the board says [DRIVER] PRESENT=0.
//   "sim"       the same with the default scenario: $QUENSIM_SCENARIO when
//               set, otherwise the example scenario found from the running
//               program's folder: ../share/quentor/example.ini, where the
//               build tree and an installation both keep it.
// Returns false with a message in error (and installs nothing) for an
// unknown choice or a scenario that cannot be read.
bool InstallBoard(std::string_view choice, std::string& error);

// The scenario that a bare "sim" names.
std::string DefaultScenarioPath();

}  // namespace sim
