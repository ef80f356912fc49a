/*
 * Starts, stops and probes the gate daemon, through systemctl where systemd runs and otherwise by
 * spawning the program and signalling its process. A command that succeeds is not taken as proof:
 * Start then polls until the gate answers, and Stop until its socket is gone. Processes are
 * recognised through /proc before a signal is sent.
 */
#include "platform/services/gate_driver_host.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/ports/gate_probe.h"
#include "platform/ports/gate_protocol.h"
#include "platform/ports/hardware_port_bus.h"
#include "platform/system/last_error.h"
#include "platform/system/program_folder.h"

extern char** environ;

namespace win {
namespace {

// Applies to each wait separately; a Stop without systemd waits twice and can take about double.
constexpr auto kSettleTime = std::chrono::seconds(10);

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// As sd_booted(3) tells it.
bool SystemdRuns() {
  std::string marker = Env("QUENTOR_SYSTEMD_DIR");
  if (marker.empty()) marker = "/run/systemd/system";
  struct stat st {};
  return stat(marker.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs the program with the arguments (no shell), its standard streams on
// /dev/null, and gives its exit status (-1 when it could not run).
int RunQuietly(const std::vector<std::string>& args, bool searchPath) {
  std::vector<char*> argv;
  // argv points into this copy, so the copy must not change or go away before the spawn.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = searchPath
                          ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A signal handler can interrupt the wait; giving up then would leave a zombie and lose the
  // status.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal has no exit status and also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    if (SystemdRuns()) {
      if (RunQuietly({"systemctl", "start", kGateUnit}, true) != 0) return ERROR_SERVICE_REQUEST_TIMEOUT;
    } else {
      const std::string program = GateProgramPath();
      if (program.empty()) return ERROR_FILE_NOT_FOUND;
      std::vector<std::string> args = {program, "--socket", GateSocketPath()};
      // Without the variable no --config is passed.
      if (const std::string config = Env("QUENTOR_GATE_CONFIG"); !config.empty()) {
        args.insert(args.end(), {"--config", config});
      }
      // The gate returns once it serves, or with its error.
      if (RunQuietly(args, false) != 0) return ERROR_SERVICE_REQUEST_TIMEOUT;
    }
    return WaitUntil([this] { return Running(); }) ? ERROR_SUCCESS : ERROR_SERVICE_REQUEST_TIMEOUT;
  }

  DWORD Stop() override {
    const std::string socket = GateSocketPath();
    if (SystemdRuns()) {
      if (RunQuietly({"systemctl", "stop", kGateUnit}, true) != 0) return ERROR_SERVICE_REQUEST_TIMEOUT;
    } else {
      pid_t pid = PidFromFile(gate::PidFileFor(socket));
      // The pid file is tried first. If it names no gate, the pid comes from the gate that answers
      // on the socket, and it passes the same check before it is signalled.
      if (!IsGateProcess(pid) && !(GateAnswers(socket, &pid) && IsGateProcess(pid))) {
        return ERROR_SERVICE_NOT_ACTIVE;
      }
      kill(pid, SIGTERM);
      // The daemon is not the process that RunQuietly waited for, so its end is watched through
      // /proc. A zombie counts as ended.
      if (!WaitUntil([pid] { return !IsGateProcess(pid); })) return ERROR_SERVICE_REQUEST_TIMEOUT;
    }
    return WaitUntil([&socket] { return !Exists(socket); }) ? ERROR_SUCCESS
                                                            : ERROR_SERVICE_REQUEST_TIMEOUT;
  }

  bool Running() override { return GateAnswers(GateSocketPath()); }
};

}  // namespace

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
