// The gate's system call filters, as the gate loads them (the same function
// of gate/syscall_filter.h), in a child process: what serving needs still
// works, and every call that would let a compromised gate reach beyond its
// socket and its port device fails with EPERM and does nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gate/syscall_filter.h"
#include "tests/platform/temp_folder.h"

namespace {

using testing_support::TempFolder;
using testing_support::WriteFile;

struct Check {
  const char* what;
  std::function<bool()> holds;  // run under the filter
};

bool Refused(long result) { return result == -1 && errno == EPERM; }

// The descriptor fd over the connection socket, as SCM_RIGHTS.
long SendDescriptor(int socket, int fd) {
  char byte = 'x';
  iovec io{&byte, 1};
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))] = {};
  msghdr m{};
  m.msg_iov = &io;
  m.msg_iovlen = 1;
  m.msg_control = room;
  m.msg_controllen = sizeof room;
  cmsghdr* c = CMSG_FIRSTHDR(&m);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  return ::sendmsg(socket, &m, MSG_NOSIGNAL);
}

// A thread that runs and is joined. Also run once before the filter: a
// sanitizer's first check of the thread's state object reads files of /proc,
// which the filter refuses; later checks of the same type hit its cache.
bool RunThread() {
  bool ran = false;
  std::thread t([&ran] { ran = true; });
  t.join();
  return ran;
}

// Runs the checks in a child under the filter; the names of those that did
// not hold (each check's outcome is one bit of the child's exit status,
// written to a pipe so that more than eight fit).
std::vector<std::string> UnderFilter(bool server, const std::vector<Check>& checks) {
  int results[2];
  if (::pipe(results) != 0) return {"pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(results[0]);
    std::string why;
    if (!RunThread() || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        !(server ? gate::InstallServerFilter(why) : gate::InstallKeeperFilter(why))) {
      _exit(2);
    }
    for (const Check& c : checks) {
      const char held = c.holds() ? 1 : 0;
      if (::write(results[1], &held, 1) != 1) _exit(3);
    }
    _exit(0);  // no exit handlers: a sanitizer's would need calls the filter refuses
  }
  ::close(results[1]);
  std::vector<std::string> failed;
  for (const Check& c : checks) {
    char held = 0;
    if (::read(results[0], &held, 1) != 1 || held != 1) failed.push_back(c.what);
  }
  ::close(results[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed.push_back("the child's end");
  return failed;
}

TEST(GateFilter, TheServerServesAndReachesNothingElse) {
  TempFolder folder;
  WriteFile(folder.File("port"), "\x5a");
  const int device = ::open(folder.File("port").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(device, 0);
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const std::string secret = folder.File("secret");
  const std::vector<Check> checks = {
      // What serving needs.
      {"pread of the open device", [&] {
         unsigned char b = 0;
         return ::pread(device, &b, 1, 0) == 1 && b == 0x5a;
       }},
      {"pwrite of the open device", [&] { return ::pwrite(device, "\x5b", 1, 0) == 1; }},
      {"a thread per client", RunThread},
      {"answers on a connection", [&] {
         char b = 0;
         return ::send(pair[0], "x", 1, MSG_NOSIGNAL) == 1 && ::recv(pair[1], &b, 1, 0) == 1;
       }},
      {"credentials of a connection", [&] {
         ucred who{};
         socklen_t n = sizeof who;
         return ::getsockopt(pair[1], SOL_SOCKET, SO_PEERCRED, &who, &n) == 0;
       }},
      {"whether a process lives", [] { return ::kill(::getpid(), 0) == 0; }},
      {"a signal to its own thread", [] { return ::syscall(SYS_tgkill, ::getpid(), ::gettid(), 0) == 0; }},
      // What it must not do.
      {"open a file", [&] { return Refused(::open(secret.c_str(), O_WRONLY | O_CREAT, 0600)); }},
      {"make a socket", [] { return Refused(::socket(AF_INET, SOCK_STREAM, 0)); }},
      {"run a program", [] {
         char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
         return Refused(::execve("/bin/true", argv, nullptr));
       }},
      {"become root again", [] { return Refused(::syscall(SYS_setresuid, 0, 0, 0)); }},
      {"trace", [] { return Refused(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr)); }},
      {"signal another process", [] { return Refused(::kill(::getppid(), SIGTERM)); }},
      // SIGCONT: harmless to the test, were the filter to let it through.
      {"signal another process's thread",
       [] { return Refused(::syscall(SYS_tgkill, ::getppid(), ::getppid(), SIGCONT)); }},
      {"hand the port device to a client", [&] { return Refused(SendDescriptor(pair[0], device)); }},
      {"take a descriptor from a client", [&] {
         char b = 0;
         iovec io{&b, 1};
         msghdr m{};
         m.msg_iov = &io;
         m.msg_iovlen = 1;
         return Refused(::recvmsg(pair[1], &m, MSG_DONTWAIT));
       }},
      {"take ports", [] { return Refused(::syscall(SYS_ioperm, 0x80, 1, 1)); }},
      {"change a mode", [&] { return Refused(::chmod(folder.Path().c_str(), 0777)); }},
      {"remove a file", [&] { return Refused(::unlink(folder.File("port").c_str())); }},
  };
  EXPECT_EQ(UnderFilter(true, checks), std::vector<std::string>{});
  struct stat st {};
  EXPECT_NE(::lstat(secret.c_str(), &st), 0) << "nothing was created";
  ::close(device);
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(GateFilter, TheKeeperRemovesItsFilesAndDoesNothingElse) {
  TempFolder folder;
  WriteFile(folder.File("gate.sock"), "");
  const int dir = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const std::vector<Check> checks = {
      {"remove its socket", [&] { return ::unlinkat(dir, "gate.sock", 0) == 0; }},
      {"wait for its server",
       [] { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }},
      {"serve a client", [&] { return Refused(::accept4(pair[0], nullptr, nullptr, 0)); }},
      {"start a thread", [] { return Refused(::syscall(SYS_clone3, nullptr, 0)); }},
      {"open a file", [&] { return Refused(::openat(dir, "new", O_WRONLY | O_CREAT, 0600)); }},
      {"signal a process", [] { return Refused(::kill(::getppid(), SIGTERM)); }},
      {"read a port device", [&] {
         char b = 0;
         return Refused(::pread(pair[0], &b, 1, 0));
       }},
  };
  EXPECT_EQ(UnderFilter(false, checks), std::vector<std::string>{});
  ::close(dir);
  ::close(pair[0]);
  ::close(pair[1]);
}

}  // namespace
