// Interface of the platform layer: code above the layer may include this header.
// The real mainboard (--board hw): through quengate when its socket answers
// (path from $QUENTOR_GATE, default /run/quentor/gate.sock), otherwise over
// /dev/port directly, which needs root or CAP_SYS_RAWIO. \\.\$QUENGATE opens
// when the chosen road works: the gate serves every range of its allow-list
// (none is held by a kernel driver), or /dev/port opens. A failed open leaves
// its cause in PortAccessProblem().
#pragma once

#include <string>

namespace win {

std::string GateSocketPath();

void InstallHardwarePortBus();

}  // namespace win
