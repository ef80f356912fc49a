// A range of I/O ports, both ends included, as the allow-list and
// /proc/ioports give them.
#pragma once

#include <cstdint>
#include <string>

namespace gate {

struct PortRange {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  bool operator==(const PortRange&) const = default;
  bool Overlaps(const PortRange& o) const { return first <= o.last && o.first <= last; }
  bool Contains(std::uint16_t port) const { return first <= port && port <= last; }
};

// "0x295-0x296" (ports as 0x%x).
std::string FormatPortRange(const PortRange& range);

}  // namespace gate
