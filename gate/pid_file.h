// The pid file of a gate that runs as a daemon of its own (no service
// manager): one line with the process id, named kPidFileName beside the
// socket (gate::PidFileFor in platform/ports/gate_protocol.h).
#pragma once

#include <sys/types.h>

#include <string>

#include "gate/socket_folder.h"

namespace gate {

constexpr const char* kPidFileName = "quengate.pid";

// Written whole in the folder: a temporary file of its own, created new (a
// file, FIFO or link left under that name is removed first and never
// opened, so nothing there can block the gate or lead it elsewhere), then
// renamed into place. False with why.
bool WritePidFile(const SocketFolder& folder, pid_t pid, std::string& why);

}  // namespace gate
