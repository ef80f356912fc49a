// What the gate serves: the configured ranges, less those that a kernel
// driver holds (unless the configuration says to serve one anyway). Built
// once at start; read by every client session without a lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gate/gate_config.h"
#include "gate/ioports.h"

namespace gate {

enum class PortState : std::uint8_t { kNotAllowed, kServed, kHeldByDriver };

struct AllowedRange {
  PortRange range;
  std::string driver;  // the kernel driver holding it, or ""
  bool served = true;
};

class AllowList {
 public:
  // warnings receives one line per range served despite its driver.
  AllowList(const GateConfig& config, const std::vector<IoRegion>& regions,
            std::vector<std::string>& warnings);

  PortState State(std::uint16_t port) const { return state_[port]; }
  const std::vector<AllowedRange>& Ranges() const { return ranges_; }

  // The text of the welcome (platform/ports/gate_protocol.h).
  std::string WelcomeText(const std::string& configPath) const;

 private:
  std::vector<AllowedRange> ranges_;
  std::array<PortState, 0x10000> state_{};
};

}  // namespace gate
