/*
 * Runs probing rounds one at a time on the calling thread: names are resolved, then a ProbeRound
 * fills the readings. Abandon acts through a flag tested between these steps and an eventfd that
 * wakes the round's wait.
 */
#include "exporter/prober.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "exporter/probe_round.h"
#include "exporter/target_address.h"

namespace exporter {

Prober::Prober() : abandon_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Prober::~Prober() {
  for (const int s : held_) ::close(s);
  if (abandon_ >= 0) ::close(abandon_);
}

void Prober::Abandon() {
  // Set before the write: once the eventfd has ended a round, the caller must find Abandoned()
  // true, or it would report every target down.
  abandoned_ = true;
  const std::uint64_t one = 1;
  if (abandon_ >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(abandon_, &one, sizeof one);
  }
}

std::vector<TargetReading> Prober::ProbeAll(const std::vector<std::string>& targets, unsigned timeoutMs) {
  std::vector<TargetReading> out(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) out[i].target = targets[i];
  std::lock_guard<std::mutex> round(round_);
  if (abandoned_ || targets.empty()) return out;
  const std::vector<std::optional<sockaddr_in>> addresses = ResolveTargets(targets, abandoned_);
  if (abandoned_) return out;
  ProbeRound(out, addresses, timeoutMs, abandon_, held_).Run();
  return out;
}

}  // namespace exporter
