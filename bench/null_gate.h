// The floor of the gate's protocol: a server that speaks it (hello, reads,
// writes, lock, unlock) over the same kind of socket, but touches no port
// and keeps no lock: every read (guarded reads too) answers kStatusComplete,
// so the LM75 driver takes the path of a completed transaction with the same
// records as on the board, and every lock is obtained at once. A measurement cycle through it
// costs what the messages cost and nothing else.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

// Forks the server, listening at socketPath (one client at a time, until it
// is killed). The child's pid, or -1.
pid_t StartNullGate(const std::string& socketPath);

}  // namespace bench
