/*
 * Settles at construction how each port is treated and stores the result twice: ranges_ keeps the
 * ranges in configuration order for WelcomeText, and state_ holds one entry per port, so State is
 * a plain array lookup. Ports that no range covers keep the zero value, kNotAllowed.
 */
#include "gate/allow_list.h"

#include <cstdio>

#include "platform/ports/gate_protocol.h"

namespace gate {

AllowList::AllowList(const GateConfig& config, const std::vector<IoRegion>& regions,
                     std::vector<std::string>& warnings) {
  for (const PortRange& range : config.allow) {
    AllowedRange entry{range, DriverHolding(regions, range), true};
    if (!entry.driver.empty()) {
      bool despite = false;
      for (const PortRange& d : config.despiteDriver) despite = despite || d == range;
      entry.served = despite;
      if (despite) {
        warnings.push_back("serving " + FormatPortRange(range) + " although the kernel driver " +
                           entry.driver + " holds it: the two will corrupt each other's transactions");
      }
    }
    // The counter is wider than 16 bits because a 16-bit one would wrap to 0 after 0xffff and
    // never pass a last port of 0xffff. Where ranges overlap, the later one sets the state.
    for (unsigned port = range.first; port <= range.last; ++port) {
      state_[port] = entry.served ? PortState::kServed : PortState::kHeldByDriver;
    }
    ranges_.push_back(std::move(entry));
  }
}

std::string AllowList::WelcomeText(const std::string& configPath) const {
  std::string text = "config " + configPath + "\n";
  for (const AllowedRange& r : ranges_) {
    char line[160];
    if (r.served) {
      std::snprintf(line, sizeof line, "serve 0x%x 0x%x\n", r.range.first, r.range.last);
    } else {
      // The driver name is cut to 100 bytes so that the line and its newline fit the buffer.
      std::snprintf(line, sizeof line, "refuse 0x%x 0x%x %.100s\n", r.range.first, r.range.last,
                    r.driver.c_str());
    }
    text += line;
  }
  if (text.size() > kMaxWelcomeText) text.resize(kMaxWelcomeText);
  return text;
}

}  // namespace gate
