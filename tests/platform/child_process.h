// A forked child process for cross-process tests.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// A child process that runs body, reports one byte through a pipe when it is
// ready, then waits to be killed (or exits when told to by closing the pipe).
class Child {
 public:
  template <typename Body>
  explicit Child(Body body) {
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(hold[1]);
      char verdict = body() ? 'y' : 'n';
      if (write(ready[1], &verdict, 1) != 1) _exit(3);
      char c;
      while (read(hold[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    hold_ = hold[1];
    char verdict = 0;
    ok_ = read(ready[0], &verdict, 1) == 1 && verdict == 'y';
    close(ready[0]);
  }
  ~Child() {
    if (pid_ > 0) Kill();
  }
  bool Ok() const { return ok_; }
  void Kill() {
    kill(pid_, SIGKILL);
    Reap();
  }
  int Finish() {  // lets the child exit normally
    close(hold_);
    hold_ = -1;
    return Reap();
  }

 private:
  int Reap() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (hold_ >= 0) close(hold_);
    return status;
  }
  pid_t pid_ = -1;
  int hold_ = -1;
  bool ok_ = false;
};

// A child process that waits for Go(), runs body and exits with 0 when body
// returned true; Wait() gives true for that exit.
class Worker {
 public:
  template <typename Body>
  explicit Worker(Body body) {
    int go[2];
    if (pipe(go) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 1) _exit(3);
      _exit(body() ? 0 : 1);
    }
    close(go[0]);
    go_ = go[1];
  }
  ~Worker() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  void Go() {
    char c = 'g';
    if (go_ >= 0 && write(go_, &c, 1) == 1) {
      close(go_);
      go_ = -1;
    }
  }
  bool Wait() {
    if (go_ >= 0) close(go_);
    go_ = -1;
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return false;
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
};

}  // namespace testing_support
