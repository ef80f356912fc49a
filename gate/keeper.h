// The keeper: the gate's first process, which stays behind when the server
// is forked off to serve as the service user. Like chrony's privileged
// helper it has one fixed task: when SIGTERM or SIGINT comes it closes the
// pipe that ends the server (uid 0 without CAP_KILL may not signal another
// user's process), and once the server has ended (for whatever
// reason) it removes the socket, and the pid file when it wrote one, from the
// root-owned folder, which the server's user may not write in. It holds no
// capability, no port and no client; it stays uid 0 only as the folder's
// owner, confined (gate/confinement.h) and under its own system call filter
// (gate/syscall_filter.h), and its process id is the gate's: the pid file's,
// the service manager's main process, the one that SO_PEERCRED names.
#pragma once

#include <sys/types.h>

#include "gate/socket_folder.h"

namespace gate {

// stopFd is the signalfd of SIGTERM, SIGINT and SIGCHLD, serverPipe the
// write end of the server's pipe (closed here). Returns the exit status of
// the gate: 0 when the server ended with 0, else 1.
int RunKeeper(pid_t server, int stopFd, int serverPipe, const SocketFolder& folder,
              bool pidFile);

}  // namespace gate
