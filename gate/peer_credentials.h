// Who is on the other end of a connection, from the kernel (SO_PEERCRED and
// SO_PEERGROUPS: the credentials of the connecting process, which it cannot
// forge), and whether the gate serves them: root, or a member of the gate's
// group, by primary or supplementary group.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace gate {

struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

// false when the kernel gives no credentials (not a Unix socket).
bool ReadPeerCredentials(int fd, PeerCredentials& peer);

bool PeerMayConnect(const PeerCredentials& peer, gid_t group);

// "uid 1000, pid 4242": no user name, since the serving gate can open none
// of the files a name look-up reads (gate/syscall_filter.h).
std::string DescribePeer(const PeerCredentials& peer);

}  // namespace gate
