/*
 * Reads a connected socket's peer identity from the kernel and decides by uid and group whether it
 * may connect. ReadPeerCredentials fills the structure that the other two functions use.
 */
#include "gate/peer_credentials.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace gate {

bool ReadPeerCredentials(int fd, PeerCredentials& peer) {
  struct ucred cred {};
  socklen_t length = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
  peer.pid = cred.pid;
  peer.uid = cred.uid;
  peer.gid = cred.gid;
  peer.groups.assign(16, 0);
  for (int round = 0; round < 8; ++round) {
    // length counts bytes in both directions, hence the conversions to and from entries.
    length = static_cast<socklen_t>(peer.groups.size() * sizeof(gid_t));
    if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, peer.groups.data(), &length) == 0) {
      peer.groups.resize(length / sizeof(gid_t));
      return true;
    }
    if (errno != ERANGE) break;
    // On ERANGE the kernel has put the needed size in length: for 40 groups of 4 bytes, 160 gives
    // 40 + 16 = 56 entries for the next round.
    peer.groups.resize(length / sizeof(gid_t) + 16);
  }
  peer.groups.clear();  // an old kernel: the primary group alone decides
  return true;
}

bool PeerMayConnect(const PeerCredentials& peer, gid_t group) {
  if (peer.uid == 0 || peer.gid == group) return true;
  return std::find(peer.groups.begin(), peer.groups.end(), group) != peer.groups.end();
}

std::string DescribePeer(const PeerCredentials& peer) {
  return "uid " + std::to_string(peer.uid) + ", pid " + std::to_string(peer.pid);
}

}  // namespace gate
