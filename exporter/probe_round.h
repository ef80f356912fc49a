// One round of the exporter's questions: Test to every target, Get to each
// that answered, all through a few UDP sockets of the round's own and one
// epoll wait. A reply is matched to its target by its source address and
// port, and taken only when it has exactly the size of the record asked for;
// anything else is dropped and the target's wait goes on, as libquenlink.so
// does it. Each round asks from sockets of its own, so a late reply to an
// earlier round (the protocol has no request ids) never reaches a socket
// that is read; the last round's sockets are held open until the next
// round's are bound, so that the kernel cannot give a new socket the port of
// one just closed, to which a late reply may still be on its way.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <vector>

#include "exporter/target_reading.h"

namespace exporter {

class ProbeRound {
 public:
  // readings[i] (fresh: not up) is filled for addresses[i]; a target without an address is
  // not asked. cancelFd: a descriptor that becomes readable when the round
  // is to be abandoned (-1: none). held: the sockets of the round before;
  // at this round's end they are closed and this round's are left there.
  ProbeRound(std::vector<TargetReading>& readings, const std::vector<std::optional<sockaddr_in>>& addresses,
             unsigned timeoutMs, int cancelFd, std::vector<int>& held);
  ~ProbeRound();
  ProbeRound(const ProbeRound&) = delete;
  ProbeRound& operator=(const ProbeRound&) = delete;

  // Asks and waits: each request's time-out runs from its own send, so a
  // round ends one time-out after the last Test or Get went out, or when
  // every target is settled. When the round is cancelled or its sockets
  // cannot be made, no target is up.
  void Run();

  // Targets that share one socket; replies wait in its receive buffer while
  // the round is busy, so each socket serves a bounded number of targets.
  static constexpr std::size_t kTargetsPerSocket = 512;

 private:
  enum class Phase : unsigned char { kIdle, kTest, kGet, kDone };
  struct Pending {
    std::size_t target;
    long long deadlineNs;
  };

  bool Open();
  bool Ask();
  bool Send(std::size_t target, LmCommand code);
  void Settle(std::size_t target);
  // Waits up to waitMs (0: only what is there); false when cancelled.
  bool Receive(int waitMs);
  void Take(std::size_t socket, const sockaddr_in& from, const unsigned char* bytes, std::size_t size);
  void Expire(long long nowNs);
  long long NextDeadline();

  std::vector<TargetReading>& readings_;
  const std::vector<std::optional<sockaddr_in>>& addresses_;
  const long long timeoutNs_;
  const int cancelFd_;
  std::vector<int>& held_;
  int epoll_ = -1;
  std::vector<int> sockets_;
  std::vector<Phase> phase_;
  std::vector<std::size_t> sameSource_;  // the next target of the same socket and source, or npos
  std::vector<std::pair<unsigned long long, std::size_t>> bySource_;  // (key, first target), sorted
  std::vector<Pending> tests_, gets_;  // in send order, so their deadlines ascend
  std::size_t testsDone_ = 0, getsDone_ = 0;
  std::size_t open_ = 0;  // targets neither answered nor timed out
};

}  // namespace exporter
