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

// What the person can do about a failed open, in their own language (the
// caller has passed it through Tr): the next steps that start-up shows in its
// box and the program repeats on standard error. driverInvolved: the road
// needs the port-access driver, so the box keeps the program's own message
// about the driver above the steps; otherwise the steps stand alone.
struct PortAccessAdvice {
  std::string text;
  bool driverInvolved = true;
};

void SetPortAccessAdvice(PortAccessAdvice advice);
PortAccessAdvice GetPortAccessAdvice();

}  // namespace win
