// Interface of the platform layer: code above the layer may include this header.
// A unit of the machine's systemd, driven through systemctl and read through
// journalctl, each run without a shell and found through $PATH. Used by the
// gate's driver host (platform/services/gate_driver_host.h) for
// quengate.service.
#pragma once

#include <ctime>
#include <string>
#include <utility>

namespace win {

// Whether systemd runs, as sd_booted(3) tells it: $QUENTOR_SYSTEMD_DIR
// (default /run/systemd/system) is a folder.
bool SystemdRuns();

// What systemctl said when it failed, in one line: the first line of its
// standard error that is not blank and not one of its notes about links,
// SysV scripts or where to read more ("Created symlink ...", "See
// \"systemctl status ...\" ..."); "" when it said nothing else.
std::string SystemctlReason(const std::string& err);

class SystemdUnit {
 public:
  explicit SystemdUnit(std::string name) : name_(std::move(name)) {}

  // "systemctl enable [--now] UNIT" and "systemctl disable [--now] UNIT".
  // true when systemctl succeeded; otherwise *why (when given) is its reason
  // (SystemctlReason), or "" when it gave none.
  bool Enable(bool now, std::string* why = nullptr) const;
  bool Disable(bool now, std::string* why = nullptr) const;

  // "systemctl is-active UNIT": its answer ("active", "activating",
  // "failed", "inactive", ...), or "" when systemctl could not be run.
  std::string State() const;

  // The last line that the unit's own processes (the gate, a command of
  // ExecStartPre=) wrote to the journal since the time given, not systemd's
  // lines about the unit: "journalctl _SYSTEMD_UNIT=UNIT --since @SECONDS
  // -n 1 -o cat --no-pager --quiet". "" when there is none, or journalctl is
  // missing or fails.
  std::string LastOwnLine(std::time_t since) const;

 private:
  bool Systemctl(const char* verb, bool now, std::string* why) const;

  std::string name_;
};

}  // namespace win
