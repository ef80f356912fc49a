// The pid file of a gate that runs as a daemon of its own (no service
// manager): one line with the process id, at gate::PidFileFor(socket)
// (platform/ports/gate_protocol.h).
#pragma once

#include <string>

namespace gate {

// Written whole (a temporary file renamed into place); false with why.
bool WritePidFile(const std::string& path, std::string& why);

}  // namespace gate
