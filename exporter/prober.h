// Asks many monitors at once over their UDP protocol: for each target Test
// and then Get, each with the same time-out, through a few sockets of the
// round's own (exporter/probe_round.h) on the calling thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "exporter/target_reading.h"

namespace exporter {

class Prober {
 public:
  Prober();
  ~Prober();
  Prober(const Prober&) = delete;
  Prober& operator=(const Prober&) = delete;

  // One reading per target, in the order given. All targets are asked at
  // once, so a round in which some monitors are silent takes about one
  // time-out (plus the time to send and read the rest), not one per silent
  // monitor; a target that does not answer Test is not asked Get. Names are
  // looked up first, all at once. Rounds of one Prober run one after
  // the other. After Abandon() no target is up.
  std::vector<TargetReading> ProbeAll(const std::vector<std::string>& targets, unsigned timeoutMs);

  // From any thread (a signal's waiter): the round in progress ends at once
  // and every later one returns at once, none of their targets up.
  void Abandon();
  bool Abandoned() const { return abandoned_; }

 private:
  std::mutex round_;  // one round at a time
  int abandon_ = -1;  // an eventfd, readable once abandoned
  std::vector<int> held_;  // the last round's sockets, until the next round's are bound
  std::atomic<bool> abandoned_{false};
};

}  // namespace exporter
