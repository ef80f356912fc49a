/*
 * Runs queninst as a child process and hands back its exit status and everything it wrote to
 * standard output and standard error. The argument and environment arrays are built before the
 * fork, so the child only redirects, optionally changes folder and user, and executes.
 */
#include "tests/installer/run_queninst.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr uid_t kNobody = 65534;

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const QueninstRun& run, const char* program, char* const* argv,
                            char* const* envp, int outFd, int errFd) {
  dup2(outFd, STDOUT_FILENO);
  dup2(errFd, STDERR_FILENO);
  if (!run.workingFolder.empty() && chdir(run.workingFolder.c_str()) != 0) _exit(125);
  if (run.unprivileged && geteuid() == 0) {
    // Groups go first: once setuid has given up root, the other two calls would be refused.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
  }
  execve(program, argv, envp);
  _exit(127);
}

}  // namespace

std::string QueninstPath() { return QUENTOR_BIN_DIR "/queninst"; }

QueninstOutcome RunQueninst(const QueninstRun& run) {
  std::vector<std::string> argStrings;
  if (run.programName) argStrings.push_back(*run.programName);
  argStrings.insert(argStrings.end(), run.args.begin(), run.args.end());
  // Pointers are taken only after argStrings is complete, since a growing vector may move its
  // strings.
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings(run.environment);
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The name keeps its '=', so an added "PATH=/x" replaces PATH but not PATHEXT.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& added : run.environment) replaced |= added.rfind(name, 0) == 0;
    if (!replaced) envStrings.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string program = run.program.empty() ? QueninstPath() : run.program;  // before the fork

  QueninstOutcome outcome;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return outcome;
  const pid_t pid = fork();
  if (pid == 0) ExecChild(run, program.c_str(), argv.data(), envp.data(), out[1], err[1]);
  // While the parent held a write end, its reads would never see end of file.
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  // Both pipes are drained together, so the child cannot block on a full one; poll skips entries
  // set to -1.
  for (int open = 2; open > 0;) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !fds[i].revents) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid) {
    // Death by signal 15 gives 1015, beyond any exit status (0 to 255).
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
  return outcome;
}
