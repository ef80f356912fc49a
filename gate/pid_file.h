// The pid file of a gate that runs as a daemon of its own (no service
// manager): quengate.pid beside the socket, one line with the process id.
#pragma once

#include <string>

namespace gate {

std::string PidFilePath(const std::string& socketPath);

// Written whole (a temporary file renamed into place); false with why.
bool WritePidFile(const std::string& path, std::string& why);

}  // namespace gate
