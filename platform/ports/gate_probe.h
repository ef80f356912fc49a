// Interface of the platform layer: code above the layer may include this header.
// Whether a gate runs at a socket: a process serves it (the kernel names the
// listening process through SO_PEERCRED, and that process is alive) and it
// answers a hello, with its welcome or with a refusal, within two seconds.
#pragma once

#include <sys/types.h>

#include <string>

namespace win {

// The serving process's id in *pid when it answers.
bool GateAnswers(const std::string& socketPath, pid_t* pid = nullptr);

}  // namespace win
