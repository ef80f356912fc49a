#include "platform/services/gate_driver_host.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ports/gate_probe.h"
#include "platform/ports/gate_protocol.h"
#include "platform/ports/hardware_port_bus.h"
#include "platform/system/last_error.h"
#include "platform/system/program_folder.h"
#include "platform/system/translate.h"

extern char** environ;

namespace win {
namespace {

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

std::mutex g_failureLock;
std::string g_failure;

void SetStartFailure(std::string why) {
  std::lock_guard<std::mutex> guard(g_failureLock);
  g_failure = std::move(why);
}

// The last line of what a program wrote, trimmed: its own reason.
std::string LastLine(const std::string& text) {
  std::size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string::npos) return "";
  const std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Runs the program with the arguments (no shell), standard input and output
// on /dev/null, and gives its exit status (-1 when it could not run) and, in
// *said, the last line it wrote on standard error. Its standard error is an
// unnamed file, not a pipe: a daemon keeps the stream after its parent has
// returned, and a pipe would not end then.
int RunQuietly(const std::vector<std::string>& args, bool searchPath, std::string* said = nullptr) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  FILE* err = std::tmpfile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (err != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  const int spawned = searchPath
                          ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned == 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (err != nullptr) {
    if (said != nullptr) {
      std::string text;
      char buf[4096];
      std::rewind(err);
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, err)) > 0 && text.size() < 65536;) {
        text.append(buf, n);
      }
      *said = LastLine(text);
    }
    std::fclose(err);
  }
  if (spawned != 0) {
    if (said != nullptr) *said = std::string(args[0]) + ": " + std::strerror(spawned);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <typename Done>
bool WaitUntil(Done done) {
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
    std::string said;
    if (SystemdRuns()) {
      // Enabled as well as started: the service is registered to start with
      // the machine.
      if (RunQuietly({"systemctl", "enable", "--now", kGateUnit}, true, &said) != 0) {
        SetStartFailure(said.empty() ? Format(Tr("systemctl could not start %s"), kGateUnit) : said);
        return ERROR_SERVICE_REQUEST_TIMEOUT;
      }
    } else {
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
      if (RunQuietly(args, false, &said) != 0) {
        SetStartFailure(said.empty() ? Format(Tr("%s ended without saying why"), program.c_str()) : said);
        return ERROR_SERVICE_REQUEST_TIMEOUT;
      }
    }
    if (WaitUntil([this] { return Running(); })) return ERROR_SUCCESS;
    SetStartFailure(Format(Tr("the gate started but does not answer at %s"), GateSocketPath().c_str()));
    return ERROR_SERVICE_REQUEST_TIMEOUT;
  }

  DWORD Stop() override {
    const std::string socket = GateSocketPath();
    if (SystemdRuns()) {
      // Disabled as well as stopped: it no longer starts with the machine.
      if (RunQuietly({"systemctl", "disable", "--now", kGateUnit}, true) != 0) {
        return ERROR_SERVICE_REQUEST_TIMEOUT;
      }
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
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

std::string GateProgramPath() {
  if (const std::string program = Env("QUENTOR_GATE_PROGRAM"); !program.empty()) {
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
