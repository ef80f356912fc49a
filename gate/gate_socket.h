// The gate's listening socket: a Unix stream socket of mode 0660, owned by
// root and the gate's group, in a folder the gate creates when missing.
#pragma once

#include <sys/types.h>

#include <string>

namespace gate {

// A listening socket at path, or -1 with why. A socket file left by a gate
// that is gone is replaced; one that answers (another gate runs) is not, nor
// is any other kind of file.
int ListenGateSocket(const std::string& path, gid_t group, std::string& why);

}  // namespace gate
