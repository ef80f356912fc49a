/*
 * Accepts clients on one thread and gives each one it serves a Slot and a thread that runs
 * RunClientSession. Only the accepting thread touches the slot list and the per-user counts, so
 * they need no mutex; a session reports its end through the atomic done flag, and Reap then joins
 * it and frees its place.
 */
#include "gate/gate_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <list>
#include <map>
#include <memory>
#include <thread>

#include "gate/gate_log.h"

namespace gate {
namespace {

struct Slot {
  int fd = -1;
  uid_t uid = 0;
  std::atomic<bool> done{false};
  std::thread thread;
};

void Refuse(int fd, const PeerCredentials& peer, const char* why) {
  Log("refused %s: %s", DescribePeer(peer).c_str(), why);
  const Record refused{kRefused, 0, 0, 0};
  [[maybe_unused]] ssize_t n = send(fd, &refused, sizeof refused, MSG_NOSIGNAL | MSG_DONTWAIT);
  close(fd);
}

class Server {
 public:
  Server(gid_t group, GateContext& context) : group_(group), context_(context) {}

  void Accept(int listenFd) {
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;  // the client went away again, or no descriptor is left
    PeerCredentials peer;
    if (!ReadPeerCredentials(fd, peer)) {
      close(fd);
      return;
    }
    // Comes before the limits, so that sessions already ended do not count against the new client.
    Reap();
    if (!PeerMayConnect(peer, group_)) {
      return Refuse(fd, peer, "neither root nor in the gate's group");
    }
    if (static_cast<int>(slots_.size()) >= kMaxConnections) {
      return Refuse(fd, peer, "too many connections");
    }
    if (perUser_[peer.uid] >= kMaxConnectionsPerUser) {
      return Refuse(fd, peer, "too many connections of this user");
    }
    auto slot = std::make_unique<Slot>();
    slot->fd = fd;
    slot->uid = peer.uid;
    // The Slot stays where it is when its unique_ptr moves into the list, so the thread may use
    // this pointer until it is joined.
    Slot* s = slot.get();
    const std::uint64_t serial = ++serial_;
    ++perUser_[peer.uid];
    slots_.push_back(std::move(slot));
    s->thread = std::thread([this, s, serial, peer] {
      RunClientSession(s->fd, serial, peer, context_);
      s->done = true;
    });
  }

  // Joins the sessions that have ended and closes their connections.
  void Reap() {
    for (auto it = slots_.begin(); it != slots_.end();) {
      if (!(*it)->done) {
        ++it;
        continue;
      }
      (*it)->thread.join();
      // Closed only after the join, so that the number cannot be reused for another connection
      // while the session still uses it.
      close((*it)->fd);
      if (--perUser_[(*it)->uid] == 0) perUser_.erase((*it)->uid);
      it = slots_.erase(it);
    }
  }

  void StopAll() {
    // Waiters for the lock and sessions blocked on their sockets are woken before the first join,
    // which could otherwise wait forever. shutdown leaves each descriptor open until its thread
    // has ended.
    context_.lock.Stop();
    for (auto& slot : slots_) shutdown(slot->fd, SHUT_RDWR);
    for (auto& slot : slots_) {
      slot->thread.join();
      close(slot->fd);
    }
    slots_.clear();
  }

 private:
  gid_t group_;
  GateContext& context_;
  std::list<std::unique_ptr<Slot>> slots_;
  std::map<uid_t, int> perUser_;
  std::uint64_t serial_ = 0;
};

}  // namespace

void RunGateServer(int listenFd, int stopFd, int keeperFd, gid_t group, GateContext& context) {
  Server server(group, context);
  for (;;) {
    pollfd fds[3] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}, {keeperFd, POLLIN, 0}};
    // The timeout only paces the reaping of ended sessions while nobody connects.
    const int n = poll(fds, keeperFd >= 0 ? 3 : 2, 1000);
    if (n < 0 && errno != EINTR) break;
    if (fds[1].revents || fds[2].revents) break;
    if (fds[0].revents & POLLIN) server.Accept(listenFd);
    server.Reap();
  }
  server.StopAll();
}

}  // namespace gate
