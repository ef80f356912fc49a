// /proc/ioports: the I/O port regions that the kernel has handed out. Lines
// are "FIRST-LAST : NAME" in hexadecimal, indented two spaces per level of
// nesting (a PCI device's BAR, with the driver's region inside it). Only a
// reader with CAP_SYS_ADMIN sees the real addresses; others read zeros, so
// the systemd unit hands the gate (which keeps CAP_SYS_RAWIO alone) a copy
// made before it starts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gate/port_range.h"

namespace gate {

constexpr const char* kProcIoports = "/proc/ioports";

struct IoRegion {
  PortRange range;
  std::string name;
};

// Lines that do not parse are skipped.
std::vector<IoRegion> ParseIoports(std::string_view text);

// Whether the region's name is a driver's. The containers that the kernel
// and firmware list (PCI buses and bridges, PCI device addresses such as
// 0000:00:07.3, PnP and ACPI reservations, "reserved") hold nobody's
// transactions and do not count.
bool IsDriverRegion(std::string_view name);

// Whether the text shows regions but every one as 0000-0000: what
// /proc/ioports gives a reader without CAP_SYS_ADMIN, which tells nothing.
bool AddressesHidden(const std::vector<IoRegion>& regions);

// The name of a driver whose region overlaps range, or "" when none does.
std::string DriverHolding(const std::vector<IoRegion>& regions, const PortRange& range);

}  // namespace gate
