// Runs quentor as a separate process for the whole-program tests: its own
// named-object namespace, a simulated board of its own scenario file, a
// profile in a private folder, standard output and error in files.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/temp_folder.h"

extern char** environ;

namespace testing_support {

inline std::string QuentorPath() { return std::string(QUENTOR_BIN_DIR) + "/quentor"; }

// The user a child process runs as (the caller must be root): uid, primary
// group and supplementary groups, set before the exec.
struct RunAs {
  uid_t uid = 65534;
  gid_t gid = 65534;
  std::vector<gid_t> groups;
};

class QuentorProcess {
 public:
  // Starts exe with args; QUENTOR_NAMESPACE=ns; output to outPath, errPath.
  // With runAs, as that user; extraEnv ("NAME=value") is added to the
  // caller's environment and replaces a variable of the same name. The
  // language is the test's, not the machine's: LC_ALL=C.UTF-8 without
  // LANGUAGE (the source texts) unless extraEnv says otherwise.
  QuentorProcess(const std::string& exe, const std::vector<std::string>& args,
                 const std::string& ns, const std::string& outPath, const std::string& errPath,
                 const std::optional<RunAs>& runAs = std::nullopt,
                 const std::vector<std::string>& extraEnv = {})
      : out_(outPath), err_(errPath) {
    std::vector<std::string> env;
    const auto given = [&extraEnv](const std::string& entry) {
      for (const std::string& e : extraEnv) {
        if (entry.rfind(e.substr(0, e.find('=') + 1), 0) == 0) return true;
      }
      return false;
    };
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("QUENTOR_NAMESPACE=", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
          entry.rfind("WAYLAND_DISPLAY=", 0) == 0 || entry.rfind("LANG=", 0) == 0 ||
          entry.rfind("LANGUAGE=", 0) == 0 || entry.rfind("LC_", 0) == 0 || given(entry)) {
        continue;
      }
      env.push_back(entry);
    }
    env.push_back("QUENTOR_NAMESPACE=" + ns);
    if (!given("LC_ALL=")) env.push_back("LC_ALL=C.UTF-8");
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv0 = {exe};
    argv0.insert(argv0.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv0) argv.push_back(a.data());
    argv.push_back(nullptr);

    if (runAs) {
      SpawnAs(*runAs, exe, argv, envp, outPath, errPath);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~QuentorProcess() {
    if (pid_ > 0 && status_ == kRunning) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  QuentorProcess(const QuentorProcess&) = delete;
  QuentorProcess& operator=(const QuentorProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  std::string Out() const { return ReadFile(out_); }
  std::string Err() const { return ReadFile(err_); }

  // Waits until standard output holds at least n complete lines; false when
  // the process ended first or the limit passed.
  bool WaitForLines(int n, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string out = Out();
      int lines = 0;
      for (char c : out) lines += c == '\n';
      if (lines >= n) return true;
      if (!Running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits until standard error contains text.
  bool WaitForError(const std::string& text,
                    std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Err().find(text) != std::string::npos) return true;
      if (!Running()) return Err().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Started with --udp-port 0: the port the status server names on standard
  // error once it listens (C locale text); 0 when the process ended or the
  // limit passed first.
  std::uint16_t WaitForUdpPort(std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (!WaitForError(kListeningLine, limit)) return 0;
    const std::string err = Err();
    const std::size_t at = err.find(kListeningLine) + std::string(kListeningLine).size();
    const unsigned long port = std::strtoul(err.c_str() + at, nullptr, 10);
    return port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
  }
  // Standard error without the lines that name the status server's port.
  static std::string WithoutUdpPortLines(const std::string& err) {
    std::string kept;
    for (std::size_t at = 0; at < err.size();) {
      const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
      const std::string line = err.substr(at, end - at);
      if (line.find(kListeningLine) == std::string::npos) kept += line;
      at = end;
    }
    return kept;
  }

  bool Running() {
    if (status_ != kRunning) return false;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return false;
    }
    return true;
  }
  void Signal(int sig) const { ::kill(pid_, sig); }
  // The exit status (128 + signal for a signal); -1 when it did not end
  // within the limit (it is killed then).
  int Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        status_ = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
  }

 private:
  // fork and exec, dropping to the user in between (posix_spawn cannot).
  void SpawnAs(const RunAs& user, const std::string& exe, std::vector<char*>& argv,
               std::vector<char*>& envp, const std::string& outPath, const std::string& errPath) {
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
      if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
          ::setuid(user.uid) != 0) {
        ::_exit(126);
      }
      ::execve(exe.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    for (int fd : {in, out, err}) {
      if (fd >= 0) ::close(fd);
    }
  }

  static constexpr int kRunning = -1000;
  static constexpr const char* kListeningLine = "quentor: the status server listens on UDP port ";
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  int status_ = kRunning;
};

}  // namespace testing_support
