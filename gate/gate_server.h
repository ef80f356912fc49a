// The accept loop: checks each new connection's credentials, refuses (and
// logs) those it does not serve, and runs every accepted client on a thread
// of its own. Ends when the stop descriptor becomes readable (the signalfd of
// SIGTERM and SIGINT) or the keeper's pipe closes: then every connection is shut down, the lock's
// waiters are woken, and Run returns once all sessions have ended.
#pragma once

#include <sys/types.h>

#include "gate/client_session.h"

namespace gate {

// At most this many connections at once, and this many of one user, so that
// one user's runaway program leaves room for the others.
constexpr int kMaxConnections = 128;
constexpr int kMaxConnectionsPerUser = 16;

// keeperFd, when not -1, is the read end of a pipe whose other end the
// keeper closes to end the server (it may not signal the service user's
// process), or that closes with the keeper.
void RunGateServer(int listenFd, int stopFd, int keeperFd, gid_t group, GateContext& context);

}  // namespace gate
