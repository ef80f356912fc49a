// The gate's listening socket: a Unix stream socket of mode 0660, owned by
// the gate's user and group, in its checked folder (gate/socket_folder.h).
#pragma once

#include <sys/types.h>

#include <string>

#include "gate/socket_folder.h"

namespace gate {

// A listening socket at path (in folder), or -1 with why. A socket file left
// by a gate that is gone is replaced; one that answers (another gate runs)
// is not, nor is any other kind of file.
int ListenGateSocket(const SocketFolder& folder, const std::string& path, gid_t group,
                     std::string& why);

}  // namespace gate
