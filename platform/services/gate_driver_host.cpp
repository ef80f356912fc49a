#include "platform/services/gate_driver_host.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ports/gate_probe.h"
#include "platform/ports/gate_protocol.h"
#include "platform/ports/hardware_port_bus.h"
#include "platform/services/quiet_run.h"
#include "platform/services/systemd_unit.h"
#include "platform/system/last_error.h"
#include "platform/system/program_folder.h"
#include "platform/system/translate.h"

namespace win {
namespace {

constexpr auto kSettleTime = std::chrono::seconds(10);
// How often a start under systemd asks whether the unit has failed already.
constexpr int kStateEvery = 10;  // polls of 10 ms

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::mutex g_failureLock;
std::string g_failure;

void SetStartFailure(std::string why) {
  std::lock_guard<std::mutex> guard(g_failureLock);
  g_failure = std::move(why);
}

template <typename Done>
bool WaitUntil(Done done) {
  // The steady clock keeps the limit right when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + kSettleTime;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

pid_t PidFromFile(const std::string& path) {
  std::ifstream in(path);
  long pid = 0;
  in >> pid;
  // A missing file or one without a number gives -1, which IsGateProcess refuses.
  return in ? static_cast<pid_t>(pid) : -1;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

class GateDriverHost : public DriverHost {
 public:
  DWORD Start() override {
    SetStartFailure("");
    if (SystemdRuns()) return StartUnit();
    const std::string program = GateProgramPath();
    if (program.empty()) {
      SetStartFailure(Tr("the gate program quengate is not found (not installed, or "
                         "$QUENTOR_GATE_PROGRAM names no program)"));
      return ERROR_FILE_NOT_FOUND;
    }
    std::vector<std::string> args = {program, "--socket", GateSocketPath()};
    if (const std::string config = Env("QUENTOR_GATE_CONFIG"); !config.empty()) {
      args.insert(args.end(), {"--config", config});
    }
    // The gate returns once it serves, or with its error.
    const QuietOutcome outcome = RunQuietly(args, false);
    if (outcome.status != 0) {
      const std::string said = LastLine(outcome.err);
      SetStartFailure(said.empty() ? Format(Tr("%s ended without saying why"), program.c_str())
                                   : said);
      return ERROR_SERVICE_REQUEST_TIMEOUT;
    }
    if (WaitUntil([this] { return Running(); })) return ERROR_SUCCESS;
    SetStartFailure(NoAnswer());
    return ERROR_SERVICE_REQUEST_TIMEOUT;
  }

  DWORD Stop() override {
    const std::string socket = GateSocketPath();
    if (SystemdRuns()) {
      // Disabled as well as stopped: it no longer starts with the machine.
      if (!unit_.Disable(true)) return ERROR_SERVICE_REQUEST_TIMEOUT;
    } else {
      pid_t pid = PidFromFile(gate::PidFileFor(socket));
      if (!IsGateProcess(pid) && !(GateAnswers(socket, &pid) && IsGateProcess(pid))) {
        return ERROR_SERVICE_NOT_ACTIVE;
      }
      kill(pid, SIGTERM);
      if (!WaitUntil([pid] { return !IsGateProcess(pid); })) return ERROR_SERVICE_REQUEST_TIMEOUT;
    }
    return WaitUntil([&socket] { return !Exists(socket); }) ? ERROR_SUCCESS
                                                            : ERROR_SERVICE_REQUEST_TIMEOUT;
  }

  bool Running() override { return GateAnswers(GateSocketPath()); }

  // A gate that answers already (the unit's, or one started otherwise) is
  // no reason to leave the unit out of the machine's start. Enabled only:
  // a second gate would not get the socket.
  void StartWhileRunning() override {
    if (SystemdRuns()) unit_.Enable(false);
  }

  // A unit that has failed, or keeps restarting without answering, would
  // still start with the machine until it is disabled; it is stopped as
  // well, so that no restart of it outlives the uninstall.
  void StopWhileStopped() override {
    if (SystemdRuns()) unit_.Disable(true);
  }

 private:
  // Under systemd. quengate.service is Type=simple: systemctl returns once
  // the gate runs, before it serves, so a gate that ends at once passes the
  // start and shows only in the unit's state; its reason is in the journal.
  DWORD StartUnit() {
    const std::time_t since = std::time(nullptr);
    // Enabled as well as started: the service is registered to start with
    // the machine.
    std::string said;
    if (!unit_.Enable(true, &said)) {
      if (said.empty()) said = Format(Tr("systemctl could not start %s"), kGateUnit);
      const std::string own = unit_.LastOwnLine(since);
      SetStartFailure(own.empty() ? said
                                  : Format(Tr("%s (systemctl: %s)"), own.c_str(), said.c_str()));
      return ERROR_SERVICE_REQUEST_TIMEOUT;
    }
    int polls = 0;
    bool ended = false;
    const bool answered = WaitUntil([this, &polls, &ended] {
      if (Running()) return true;
      if (++polls % kStateEvery != 0) return false;
      const std::string state = unit_.State();
      ended = state == "failed" || state == "inactive";
      return ended;
    });
    if (answered && !ended) return ERROR_SUCCESS;
    std::string why = unit_.LastOwnLine(since);
    if (why.empty()) {
      why = ended ? Format(Tr("%s ended at once (see journalctl -u %s)"), kGateUnit, kGateUnit)
                  : NoAnswer();
    }
    SetStartFailure(why);
    return ERROR_SERVICE_REQUEST_TIMEOUT;
  }

  static std::string NoAnswer() {
    return Format(Tr("the gate started but does not answer at %s"), GateSocketPath().c_str());
  }

  SystemdUnit unit_{kGateUnit};
};

}  // namespace

std::string GateStartFailure() {
  std::lock_guard<std::mutex> guard(g_failureLock);
  return g_failure;
}

bool IsGateProcess(pid_t pid) {
  if (pid <= 0) return false;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  if (name != "quengate") return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The line reads "pid (name) state ...", and a name may itself hold ')', so the last one counts.
  // In "412 (quengate) S 1" it is at 13 and the state at 15.
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

std::string GateProgramPath() {
  if (const std::string program = Env("QUENTOR_GATE_PROGRAM"); !program.empty()) {
    // A program set here but not executable gives "", with no fallback to the other places.
    return access(program.c_str(), X_OK) == 0 ? program : "";
  }
  const std::string folder = ProgramFolder();
  const std::vector<std::string> candidates = {folder + "/quengate", folder + "/../sbin/quengate",
                                               "/usr/sbin/quengate"};
  for (const std::string& c : candidates) {
    if (access(c.c_str(), X_OK) == 0) return c;
  }
  return "";
}

std::shared_ptr<DriverHost> MakeGateDriverHost() { return std::make_shared<GateDriverHost>(); }

void RegisterGateDriverHost() { SetDriverHost(kGateServiceName, MakeGateDriverHost()); }

}  // namespace win
