// The system calls that the gate's processes may still make once they serve,
// as a seccomp filter (libseccomp), installed after everything that opens,
// binds or changes identity is done. One table per process: the server
// (gate/gate_server.h: accept, the clients' records, the port device's
// pread/pwrite, its threads) and the keeper (waits for signals and for the
// server's end, then removes the socket and the pid file).
//
// Any other call fails with EPERM and does nothing: no open, no socket of
// its own, no exec, no change of identity, no ptrace, no mount, no ioperm.
// A call fails rather than killing the process, so that a call the C library
// makes on a rare road (a time zone look-up, a log line) costs that one step,
// not the service. Each table lists what its process is known to call; the
// filter is inherited by the threads the server starts after it.
#pragma once

#include <string>

namespace gate {

// Load the filter into the calling process (it needs no_new_privs or
// CAP_SYS_ADMIN); false with why.
bool InstallServerFilter(std::string& why);
bool InstallKeeperFilter(std::string& why);

}  // namespace gate
