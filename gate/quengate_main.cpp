// quengate: the port-access service. Starts as root (under systemd with
// CAP_SYS_RAWIO, CAP_SETUID and CAP_SETGID alone), opens the ports, binds its
// socket, then forks: the server becomes the service user with no privilege,
// no file system but its socket's folder (gate/confinement.h) and a system
// call filter (gate/syscall_filter.h), and does the port operations of its
// clients on the sensor chips' ports only; the keeper (gate/keeper.h) removes
// the socket at the end.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "gate/allow_list.h"
#include "gate/client_session.h"
#include "gate/confinement.h"
#include "gate/gate_bus.h"
#include "gate/gate_config.h"
#include "gate/gate_log.h"
#include "gate/gate_options.h"
#include "gate/gate_server.h"
#include "gate/gate_socket.h"
#include "gate/ioports.h"
#include "gate/keeper.h"
#include "gate/pid_file.h"
#include "gate/service_user.h"
#include "gate/socket_folder.h"
#include "gate/syscall_filter.h"
#include "platform/ports/gate_protocol.h"
#include "platform/system/regular_file.h"
#include "platform/system/translate.h"

namespace {

using namespace gate;

bool ResolveGroup(const std::string& name, gid_t& gid, std::string& why) {
  struct group entry {};
  struct group* found = nullptr;
  char buffer[16384];
  if (getgrnam_r(name.c_str(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) {
    why = win::Format(win::Tr("group %s does not exist (create it with groupadd --system %s, or name another "
                              "with --group)"),
                      name.c_str(), name.c_str());
    return false;
  }
  gid = found->gr_gid;
  return true;
}

bool ReadIoports(const std::string& path, std::vector<IoRegion>& regions, std::string& why) {
  const win::FileContents file = win::ReadRegularFile(path);
  if (file.status != win::FileReadStatus::kOk) {
    why = win::Format(win::Tr("%s: %s (the gate serves no port without knowing which ones the kernel's drivers "
                              "hold)"),
                      path.c_str(), win::DescribeFileStatus(file).c_str());
    return false;
  }
  regions = ParseIoports(file.text);
  if (AddressesHidden(regions)) {
    why = win::Format(win::Tr("%s shows no addresses (reading them needs CAP_SYS_ADMIN); the gate cannot tell "
                              "which ports the kernel's drivers hold (give it a copy with --ioports FILE)"),
                      path.c_str());
    return false;
  }
  return true;
}

// The signals that end the gate, read from a descriptor by the accept loop.
int StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGCHLD);  // the keeper's news of the server's end
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return signalfd(-1, &set, SFD_CLOEXEC);
}

// The daemon's side of the start: the parent waits on report until the child
// serves (an empty message) or has failed (the reason), and exits with it.
int WaitForDaemon(int report) {
  std::string message;
  char buffer[512];
  ssize_t n = 0;
  while ((n = read(report, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) message.append(buffer, static_cast<std::size_t>(n));
  }
  if (message == "ok") return 0;
  std::fprintf(stderr, "quengate: %s\n", message.empty() ? win::Tr("the daemon ended") : message.c_str());
  return 1;
}

// Sends a start failure to whoever waits for it: to stderr in the foreground, where report is -1,
// or through the pipe to the parent, which adds the program's name and prints it.
void Report(int report, const std::string& message) {
  if (report < 0) {
    std::fprintf(stderr, "quengate: %s\n", message.c_str());
    return;
  }
  [[maybe_unused]] ssize_t n = write(report, message.data(), message.size());
}

}  // namespace

int main(int argc, char** argv) {
  win::SetUpLanguage();
  GateOptions options;
  if (const auto status = ParseGateOptions(argc, argv, options)) return *status;
  std::string why;

  GateConfig config;
  const std::string configPath = options.config.empty() ? kDefaultConfigPath : options.config;
  if (!LoadGateConfig(configPath, !options.config.empty(), config, why)) {
    std::fprintf(stderr, "quengate: %s\n", why.c_str());
    return 1;
  }
  if (!options.bus.empty()) config.bus = options.bus;
  if (!options.group.empty()) config.group = options.group;
  if (!options.ioports.empty()) config.ioports = options.ioports;
  const std::string socketPath = options.socket.empty() ? kDefaultSocket : options.socket;

  // A gate that root started serves as its system user; one that another
  // user started is that user already.
  if (!options.user.empty()) config.user = options.user;
  const bool serveAs = geteuid() == 0;
  ServiceUser user;
  gid_t group = 0;
  std::vector<IoRegion> regions;
  if ((serveAs && !ResolveServiceUser(config.user, user, why)) ||
      !ResolveGroup(config.group, group, why) ||
      !ReadIoports(config.ioports.empty() ? kProcIoports : config.ioports, regions, why)) {
    std::fprintf(stderr, "quengate: %s\n", why.c_str());
    return 1;
  }
  std::vector<std::string> warnings;
  const AllowList allow(config, regions, warnings);
  std::shared_ptr<win::PortBus> bus = OpenGateBus(config.bus, why);
  if (!bus) {
    std::fprintf(stderr, "quengate: %s\n", why.c_str());
    return 1;
  }
  const int stopFd = StopSignals();

  // A daemon creates its socket itself: a client's SO_PEERCRED then names the
  // process that serves it, which is how "the gate runs" is checked.
  int report = -1;
  if (!options.foreground) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
      std::perror("quengate: pipe");
      return 1;
    }
    const pid_t child = fork();
    if (child < 0) {
      std::perror("quengate: fork");
      return 1;
    }
    if (child > 0) {
      close(pipeFds[1]);
      return WaitForDaemon(pipeFds[0]);
    }
    close(pipeFds[0]);
    report = pipeFds[1];
    setsid();
    if (chdir("/") != 0) {
      Report(report, std::string("chdir /: ") + std::strerror(errno));
      return 1;
    }
  }

  const std::unique_ptr<SocketFolder> folder = SocketFolder::Open(socketPath, why);
  const int listenFd = folder ? ListenGateSocket(*folder, socketPath, group, why) : -1;
  if (listenFd < 0 || (report >= 0 && !WritePidFile(*folder, getpid(), why))) {
    Report(report, why);
    if (listenFd >= 0) folder->RemoveFile(folder->SocketName());
    return 1;
  }
  if (report >= 0) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd : {0, 1, 2}) dup2(null, fd);
    if (null > 2) close(null);
    LogToSyslog();
  }
  // From here on the gate speaks to its log, in the source texts: and once
  // its file system is confined, no message catalog (ours or the C
  // library's, for strerror) may be opened any more.
  std::setlocale(LC_MESSAGES, "C");
  // The keeper stays uid 0 to remove the files at the end; the server
  // becomes the service user and serves.
  int keeperPipe[2];
  if (pipe2(keeperPipe, O_CLOEXEC) != 0) {
    Report(report, std::string("pipe: ") + std::strerror(errno));
    folder->RemoveFile(folder->SocketName());
    if (report >= 0) folder->RemoveFile(kPidFileName);
    return 1;
  }
  const pid_t server = fork();
  if (server < 0) {
    Report(report, std::string("fork: ") + std::strerror(errno));
    folder->RemoveFile(folder->SocketName());
    if (report >= 0) folder->RemoveFile(kPidFileName);
    return 1;
  }
  if (server > 0) {
    close(listenFd);
    close(keeperPipe[0]);
    if (report >= 0) close(report);
    bus.reset();
    Confinement kept;
    if (!Confine(*folder, nullptr, kept, why) || !InstallKeeperFilter(why)) {
      Log("the keeper process cannot confine itself: %s", why.c_str());
      close(keeperPipe[1]);  // which ends the server
      keeperPipe[1] = -1;
    }
    return RunKeeper(server, stopFd, keeperPipe[1], *folder, report >= 0);
  }
  // The server ends with its keeper, whatever ends that: the keeper's end
  // of the pipe closes with it.
  close(keeperPipe[1]);
  Confinement confinement;
  if (!Confine(*folder, serveAs ? &user : nullptr, confinement, why) ||
      !InstallServerFilter(why)) {
    Report(report, why);
    return 1;
  }
  if (report >= 0) {
    Report(report, "ok");
    close(report);
  }

  for (const std::string& line : confinement.notes) Log("%s", line.c_str());
  for (const std::string& warning : warnings) Log("warning: %s", warning.c_str());
  for (const AllowedRange& r : allow.Ranges()) {
    if (r.served) continue;
    Log("not serving %s: the kernel driver %s holds it; use quentor --board hwmon, or "
        "serve-despite-driver in %s",
        FormatPortRange(r.range).c_str(), r.driver.c_str(), configPath.c_str());
  }
  Log("serving %s for group %s on %s as %s", socketPath.c_str(), config.group.c_str(),
      config.bus.c_str(), serveAs ? ("user " + user.name).c_str() : "its own user");

  LockArbiter lock(std::chrono::seconds(config.lockHoldSeconds));
  GateContext context{*bus, allow, lock, configPath, {}};
  RunGateServer(listenFd, stopFd, keeperPipe[0], group, context);
  close(listenFd);
  return 0;
}
