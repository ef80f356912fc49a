// The gate's configuration file (default /etc/quentor/quengate.conf):
// "key = value" lines, '#' starts a comment, blank lines are skipped.
//   bus = devport | sim:FILE          the bus served (an option overrides it)
//   group = NAME                      who may connect besides root
//   user = NAME                       the system user it serves as
//   ioports = FILE                    the kernel's port regions (default
//                                     /proc/ioports; an option overrides it)
//   allow = FIRST-LAST | PORT         a port range served; the first allow
//                                     line replaces the built-in list
//   serve-despite-driver = FIRST-LAST serve an allowed range although a kernel
//                                     driver claims it (logged as a warning)
//   lock-hold-limit = SECONDS         how long one client may hold the SMBus
//                                     lock (1 to 3600, default 10;
//                                     gate/lock_arbiter.h)
// Ports in decimal (no leading zero: other tools read "0661" as octal) or 0x
// hexadecimal. A range spans at most 16 ports (an
// index/data pair or an SMBus host block), and there are at most 16 ranges:
// the gate exists to hand out a few sensor ports, never a wide window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gate/port_range.h"

namespace gate {

constexpr const char* kDefaultConfigPath = "/etc/quentor/quengate.conf";
constexpr int kMaxRangePorts = 16;
constexpr std::size_t kMaxRanges = 16;
constexpr unsigned kMaxLockHoldSeconds = 3600;

// Every key of the file: ParseGateConfig refuses any other, so a key it
// accepts is one of these (the shipped template shows each).
constexpr std::string_view kGateConfigKeys[] = {
    "bus", "group", "user", "ioports", "allow", "serve-despite-driver", "lock-hold-limit"};

struct GateConfig {
  std::string bus = "devport";
  std::string group = "quentor";
  std::string user = "quengate";
  std::string ioports;  // empty: /proc/ioports
  std::vector<PortRange> allow = DefaultAllowList();
  std::vector<PortRange> despiteDriver;
  unsigned lockHoldSeconds = 10;

  // The LM78's index/data pair and the PIIX4 SMBus host block at their
  // defaults (PortLM78 0x295, AddrLM75 0xE800).
  static std::vector<PortRange> DefaultAllowList();
};

// Applies the text to config; false with "line N: why" on the first bad line
// (config is then unspecified).
bool ParseGateConfig(std::string_view text, GateConfig& config, std::string& error);

// Reads and parses the file. A missing file is no error when mustExist is
// false (the built-in defaults stay). The file must belong to root (or to the
// gate's own user) and be writable by nobody else, because it decides which
// ports the gate hands to its clients.
bool LoadGateConfig(const std::string& path, bool mustExist, GateConfig& config,
                    std::string& error);

}  // namespace gate
