#include "exporter/prober.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "plugin/quenlink.h"

namespace exporter {

Prober::Prober() : loaded_(WS32LIB_LoadDLL() == 0) {}

Prober::~Prober() {
  if (loaded_) WS32LIB_UnloadDLL();
}

TargetReading Prober::ProbeOne(const std::string& target, unsigned timeoutMs) {
  TargetReading r;
  r.target = target;
  QUENLINK link;
  int created;
  {
    std::lock_guard<std::mutex> lock(lifecycle_);
    created = link.Create(target.c_str());
  }
  // A fresh socket per round: a late reply to the last round (the protocol
  // has no request ids) cannot be taken for this one.
  if (created == 1) {
    r.up = link.Test(r.status, timeoutMs) == 1 && link.Get(r.data, timeoutMs) == 1;
  }
  std::lock_guard<std::mutex> lock(lifecycle_);
  link.Destroy();
  return r;
}

std::vector<TargetReading> Prober::ProbeAll(const std::vector<std::string>& targets, unsigned timeoutMs) {
  std::lock_guard<std::mutex> round(round_);
  std::vector<TargetReading> out(targets.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < targets.size(); i = next++) out[i] = ProbeOne(targets[i], timeoutMs);
  };
  const std::size_t count = std::min<std::size_t>(targets.size(), kMaxParallel);
  std::vector<std::thread> workers;
  workers.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // out of threads: the ones running share the rest
    }
  }
  work();  // also when no thread could be started
  for (std::thread& t : workers) t.join();
  return out;
}

}  // namespace exporter
