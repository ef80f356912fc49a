// Interface of the platform layer: code above the layer may include this header.
// Why the last open of \\.\$QUENGATE failed, in one plain line for standard
// error ("no gate at /run/quentor/gate.sock (No such file or directory);
// /dev/port: Permission denied (needs root or CAP_SYS_RAWIO)"), or "" when
// the backend has nothing to add to the failure.
#pragma once

#include <string>

namespace win {

void SetPortAccessProblem(std::string text);
std::string PortAccessProblem();

}  // namespace win
