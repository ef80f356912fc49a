/*
 * Runs a command line as a child process on a worker thread and reports its standard error and how
 * it ended. Submit queues a job; Run splits the line, starts the program through Spawn, and polls
 * the error pipe, the process and wakeFd_ until the program ends, the limit passes or the
 * destructor signals a stop. In the last two cases the process group is killed. ReportLines turns
 * the piped bytes into report lines as they arrive. reported_ is used only by Run and ReportOnce
 * on the worker thread, so it has no lock.
 */
#include "monitor/warning_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "monitor/exec_line.h"
#include "platform/system/translate.h"

extern char** environ;

namespace {

// Lines of standard error passed on per run; a program that floods it would
// otherwise flood the monitor's.
constexpr int kMaxReportedLines = 20;
constexpr std::size_t kMaxLineLength = 400;

std::string Printf(const char* format, const std::string& a, const std::string& b) {
  return win::Format(format, a.c_str(), b.c_str());
}

std::string Printf(const char* format, const std::string& a, long long b) { return win::Format(format, a.c_str(), b); }

// The monitor's environment without the variables that environment sets,
// then environment.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& environment) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    bool replaced = false;
    for (const std::string& own : environment) {
      // The prefix compared includes the '=', so QUENTOR_P5V does not replace a variable named
      // QUENTOR_P5VX. Every entry passed in must therefore contain a '='.
      const std::size_t eq = own.find('=');
      if (entry.substr(0, eq + 1) == std::string_view(own).substr(0, eq + 1)) replaced = true;
    }
    if (!replaced) out.emplace_back(entry);
  }
  out.insert(out.end(), environment.begin(), environment.end());
  return out;
}

// Starts argv in a process group of its own, standard error into errWrite,
// with the default signal dispositions and an empty signal mask (the monitor
// blocks SIGINT and SIGTERM in all its threads; a child must not inherit that).
int Spawn(const std::vector<std::string>& words, const std::vector<std::string>& env, int errWrite,
          pid_t& pid) {
  // argv and envp only point into the strings of words and env, which must stay unchanged until
  // posix_spawnp has returned.
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // File actions run in the order they were added: errWrite has to be copied to 2 before
  // everything from 3 up is closed. The copy does not inherit the close-on-exec flag, so it
  // survives the exec.
  posix_spawn_file_actions_adddup2(&actions, errWrite, 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int s : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // Group 0 means a new group whose number is the child's pid; the kill of -pid in Run depends on
  // that.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  // The result is the error number itself, not -1 with errno, and 0 means started. A name without
  // a slash is looked up in PATH.
  const int error = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// Passes on the complete lines of pending (at the end also the rest), each
// cut to kMaxLineLength, the first kMaxReportedLines of a run.
void ReportLines(std::string& pending, bool end, int& lines, const WarningCommand::Report& report,
                 const std::string& program) {
  // start moves past each line handled. Without end, an unfinished last line stays in pending
  // until a later read completes it.
  std::size_t start = 0;
  while (start < pending.size()) {
    std::size_t stop = pending.find('\n', start);
    if (stop == std::string::npos) {
      if (!end) break;
      stop = pending.size();
    }
    // Lines over the maximum are still counted, so that Run can say how many were left out: 25
    // lines give 20 reports and "5 more".
    if (lines++ < kMaxReportedLines) {
      char text[kMaxLineLength + 256];
      std::snprintf(text, sizeof text, win::Tr("quentor: warning command %s: %.*s"), program.c_str(),
                    static_cast<int>(std::min(stop - start, kMaxLineLength)), pending.c_str() + start);
      report(text);
    }
    start = stop + 1;
  }
  // A last line without a line end leaves start one past the size: "abc" gives stop 3 and start 4,
  // hence the min.
  pending.erase(0, std::min(start, pending.size()));
}

}  // namespace

std::string UnusableCommandLine(const std::string& commandLine, const std::string& error) {
  return Printf(win::Tr("quentor: WarnCommand is not run: %s (%s)"), commandLine, error);
}

WarningCommand::WarningCommand(Report report, std::chrono::milliseconds limit)
    : report_(std::move(report)),
      limit_(limit),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      worker_([this](Job& job) { Run(job); }) {}

WarningCommand::~WarningCommand() {
  // Nothing reads the eventfd, so once written it stays readable and also ends a run that reaches
  // its poll only later. It is closed after Stop, when no run can be polling it any more.
  worker_.Stop([this] {
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
  });
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void WarningCommand::Submit(const std::string& commandLine, std::vector<std::string> environment) {
  worker_.Submit(Job{commandLine, std::move(environment)});
}

void WarningCommand::WaitIdle() { worker_.WaitIdle(); }

void WarningCommand::ReportOnce(const std::string& commandLine, const std::string& line) {
  // Only the command line is compared, so a different error for the same line stays silent until a
  // successful start clears reported_.
  if (reported_ == commandLine) return;
  reported_ = commandLine;
  report_(line);
}

void WarningCommand::Run(const Job& job) {
  std::string error;
  const std::optional<std::vector<std::string>> words = SplitExecLine(job.commandLine, error);
  if (!words) {
    ReportOnce(job.commandLine, UnusableCommandLine(job.commandLine, error));
    return;
  }
  const std::string& program = words->front();
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    report_(Printf(win::Tr("quentor: the warning command %s cannot be started: %s"), program,
                   std::string(std::strerror(errno))));
    return;
  }
  pid_t pid = -1;
  // The monitor's own write end is closed straight after the spawn; while it was open, read could
  // never return 0 for the end of the output.
  const int spawnError = Spawn(*words, MergedEnvironment(job.environment), errPipe[1], pid);
  ::close(errPipe[1]);
  if (spawnError != 0) {
    ::close(errPipe[0]);
    ReportOnce(job.commandLine, Printf(win::Tr("quentor: the warning command %s cannot be started: %s"),
                                       program, std::string(std::strerror(spawnError))));
    return;
  }
  reported_.clear();  // started: a later failure of the same line is news again

  // Wait for the end of the process, its standard error, the limit or the stop.
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const auto deadline = std::chrono::steady_clock::now() + limit_;
  std::string pending;
  int lines = 0;
  int errFd = errPipe[0];
  int status = 0;
  bool ended = false;
  bool killed = false;
  bool stopped = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The cast drops fractions, so less than one millisecond left already counts as the limit
    // reached.
    if (left.count() <= 0) {
      killed = true;
      break;
    }
    // The wait is worked out anew on each pass and cut to 1 << 30 ms to fit poll's int, so a
    // longer limit simply takes several passes.
    pollfd fds[3] = {{errFd, POLLIN, 0}, {pidFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // Without a pidfd the end is looked for every 50 ms.
    const int wait = pidFd < 0 ? std::min<long long>(left.count(), 50) : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
    if (::poll(fds, 3, wait) < 0 && errno != EINTR) break;
    // The stop is looked at before output and process end, so a program that writes without pause
    // cannot delay it.
    if (fds[2].revents != 0) {
      stopped = true;
      break;
    }
    if (errFd >= 0 && fds[0].revents != 0) {
      char buffer[4096];
      const ssize_t n = ::read(errFd, buffer, sizeof buffer);
      if (n > 0) {
        pending.append(buffer, static_cast<std::size_t>(n));
        ReportLines(pending, false, lines, report_, program);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(errFd);
        errFd = -1;  // poll skips a negative descriptor
      }
    }
    // Only waitpid decides that the program has ended; a closed standard error does not, as the
    // program may run on without it. WNOHANG returns 0 while it still runs.
    if (pidFd < 0 || fds[1].revents != 0) {
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
    }
  }
  // Reached on limit, stop or a failed poll. The negative pid addresses the whole group, and the
  // blocking waitpid then collects the child so that no zombie remains. After a normal end the
  // group is left alone.
  if (!ended) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // What the program wrote just before its end (a process it left behind that
  // keeps the pipe open is not waited for).
  if (errFd >= 0) {
    ::fcntl(errFd, F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(errFd, buffer, sizeof buffer)) > 0) pending.append(buffer, static_cast<std::size_t>(n));
    ::close(errFd);
  }
  ReportLines(pending, true, lines, report_, program);
  if (lines > kMaxReportedLines) {
    report_(Printf(win::Tr("quentor: warning command %s: %lld more lines of standard error not shown"),
                   program, static_cast<long long>(lines - kMaxReportedLines)));
  }
  if (pidFd >= 0) ::close(pidFd);
  if (stopped) return;
  // Tested before the status, which after the kill would only say signal 9. "%g" prints a limit of
  // 30000 ms as 30 and 1500 ms as 1.5.
  if (killed) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(limit_.count()) / 1000.0);
    report_(Printf(win::Tr("quentor: the warning command %s did not end within %s s and was killed"),
                   program, std::string(seconds)));
  } else if (WIFEXITED(status)) {
    report_(Printf(win::Tr("quentor: the warning command %s ended with status %lld"), program,
                   static_cast<long long>(WEXITSTATUS(status))));
  } else if (WIFSIGNALED(status)) {
    report_(Printf(win::Tr("quentor: the warning command %s was ended by signal %lld"), program,
                   static_cast<long long>(WTERMSIG(status))));
  }
}
