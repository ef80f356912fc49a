// Asks many monitors at once through libquenlink.so: for each target a
// QUENLINK object, Test and then Get, each with the same time-out.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "exporter/target_reading.h"

namespace exporter {

class Prober {
 public:
  // Keeps one load of the socket library for the prober's life, so that a
  // scrape does not load and unload it again each time.
  Prober();
  ~Prober();
  Prober(const Prober&) = delete;
  Prober& operator=(const Prober&) = delete;

  // One reading per target, in the order given. The targets are asked in
  // parallel (up to maxParallel at a time, one thread each), so a round in
  // which some monitors are silent takes about one time-out, not one per
  // silent monitor; a target that does not answer Test is not asked Get.
  // Rounds of one Prober run one after the other.
  std::vector<TargetReading> ProbeAll(const std::vector<std::string>& targets, unsigned timeoutMs);

  static constexpr unsigned kMaxParallel = 1024;

 private:
  TargetReading ProbeOne(const std::string& target, unsigned timeoutMs);

  std::mutex round_;      // one round at a time
  std::mutex lifecycle_;  // QUENLINK's Create and Destroy run one after the other
  bool loaded_ = false;
};

}  // namespace exporter
