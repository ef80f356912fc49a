/*
 * Turns the text of /proc/ioports into a flat list of regions and answers questions about it.
 * ParseIoports drops the indentation, so nesting is lost; DriverHolding therefore relies on
 * IsDriverRegion to pass over the containers and name the driver inside them.
 */
#include "gate/ioports.h"

#include <cctype>

namespace gate {
namespace {

bool ParseHex(std::string_view text, std::uint16_t& value) {
  // Four digits at most keep the value within 16 bits; a longer number is rejected, not cut.
  if (text.empty() || text.size() > 4) return false;
  unsigned v = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    v = v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                           ? c - '0'
                                           : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  }
  value = static_cast<std::uint16_t>(v);
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// DDDD:BB:DD.F, the name the PCI core gives a device's resource.
bool IsPciAddress(std::string_view s) {
  // Each h stands for one hexadecimal digit, the other characters for themselves.
  const std::string_view shape = "hhhh:hh:hh.h";
  if (s.size() != shape.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (shape[i] == 'h' ? !std::isxdigit(static_cast<unsigned char>(s[i])) : s[i] != shape[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<IoRegion> ParseIoports(std::string_view text) {
  std::vector<IoRegion> regions;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    const std::size_t dash = line.find('-');
    const std::size_t colon = line.find(" : ");
    // A dash after the colon belongs to the name, so the line has no range.
    if (dash == std::string_view::npos || colon == std::string_view::npos || dash > colon) continue;
    IoRegion region;
    if (!ParseHex(line.substr(0, dash), region.range.first) ||
        !ParseHex(line.substr(dash + 1, colon - dash - 1), region.range.last) ||
        region.range.last < region.range.first) {
      continue;
    }
    // "  0295-0296 : lm78" gives first 0x295, last 0x296 and the name "lm78".
    region.name = std::string(line.substr(colon + 3));
    regions.push_back(std::move(region));
  }
  return regions;
}

bool IsDriverRegion(std::string_view name) {
  // These are prefixes, so "PCI Bus" also covers "PCI Bus 0000:00"; the space in "pnp " keeps a
  // name that merely begins with pnp from matching.
  for (std::string_view container : {"PCI Bus", "PCI CardBus", "PCI conf", "pnp ", "ACPI",
                                     "reserved", "Reserved", "system"}) {
    if (StartsWith(name, container)) return false;
  }
  return !name.empty() && !IsPciAddress(name);
}

bool AddressesHidden(const std::vector<IoRegion>& regions) {
  // No regions at all is a different case from hidden ones.
  if (regions.empty()) return false;
  for (const IoRegion& r : regions) {
    if (r.range.first != 0 || r.range.last != 0) return false;
  }
  return true;
}

std::string DriverHolding(const std::vector<IoRegion>& regions, const PortRange& range) {
  for (const IoRegion& region : regions) {
    // The first match in the text's order wins. An enclosing bus overlaps too, but is skipped.
    if (region.range.Overlaps(range) && IsDriverRegion(region.name)) return region.name;
  }
  return "";
}

}  // namespace gate
