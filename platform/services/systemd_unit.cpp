#include "platform/services/systemd_unit.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/services/quiet_run.h"
#include "platform/system/number_text.h"

namespace win {
namespace {

// systemctl's notes beside its answer, which never say why something failed.
constexpr const char* kNotes[] = {"Created symlink ", "Removed ", "Synchronizing state of ",
                                  "Executing: ", "See "};

bool IsNote(const std::string& line) {
  for (const char* note : kNotes) {
    if (line.rfind(note, 0) == 0) return true;
  }
  return false;
}

}  // namespace

bool SystemdRuns() {
  const char* marker = std::getenv("QUENTOR_SYSTEMD_DIR");
  if (marker == nullptr || *marker == '\0') marker = "/run/systemd/system";
  struct stat st {};
  return stat(marker, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string SystemctlReason(const std::string& err) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    line = std::string(Trim(line));
    if (!line.empty() && !IsNote(line)) return line;
  }
  return "";
}

bool SystemdUnit::Systemctl(const char* verb, bool now, std::string* why) const {
  std::vector<std::string> args = {"systemctl", verb};
  if (now) args.push_back("--now");
  args.push_back(name_);
  const QuietOutcome outcome = RunQuietly(args, true);
  if (outcome.status == 0) return true;
  if (why != nullptr) *why = SystemctlReason(outcome.err);
  return false;
}

bool SystemdUnit::Enable(bool now, std::string* why) const { return Systemctl("enable", now, why); }

bool SystemdUnit::Disable(bool now, std::string* why) const {
  return Systemctl("disable", now, why);
}

std::string SystemdUnit::State() const {
  // is-active answers with a status other than 0 for every state but
  // active; the word on standard output is what tells them apart.
  const QuietOutcome outcome = RunQuietly({"systemctl", "is-active", name_}, true);
  return outcome.status < 0 ? "" : LastLine(outcome.out);
}

std::string SystemdUnit::LastOwnLine(std::time_t since) const {
  // _SYSTEMD_UNIT= and not -u: -u also matches systemd's own lines about
  // the unit ("quengate.service: Failed with result 'exit-code'."), which
  // come last after a failure and never say why.
  const QuietOutcome outcome =
      RunQuietly({"journalctl", "_SYSTEMD_UNIT=" + name_, "--since", "@" + std::to_string(since),
                  "-n", "1", "-o", "cat", "--no-pager", "--quiet"},
                 true);
  if (outcome.status != 0) return "";
  const std::string line = LastLine(outcome.out);
  return line.rfind("-- ", 0) == 0 ? "" : line;  // "-- No entries --"
}

}  // namespace win
