#include "gate/syscall_filter.h"

#include <seccomp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gate {
namespace {

// Both processes: memory, futexes, signals, time, their log (standard error
// or the syslog socket connected before), and their end.
constexpr int kCommon[] = {
    SCMP_SYS(read),          SCMP_SYS(write),          SCMP_SYS(close),
    SCMP_SYS(sendto),        SCMP_SYS(poll),           SCMP_SYS(ppoll),
    SCMP_SYS(brk),           SCMP_SYS(mmap),           SCMP_SYS(munmap),
    SCMP_SYS(mremap),        SCMP_SYS(futex),          SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigaction),  SCMP_SYS(sigaltstack),
    SCMP_SYS(rt_sigreturn),  SCMP_SYS(clock_gettime),  SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep),     SCMP_SYS(gettimeofday),   SCMP_SYS(getpid),
    SCMP_SYS(gettid),        SCMP_SYS(fstat),          SCMP_SYS(newfstatat),
    SCMP_SYS(lseek),         SCMP_SYS(restart_syscall), SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};

// The server: its clients (accept, credentials, time limits, answers), the
// port device, and a thread per client. No sendmsg or recvmsg: the gate
// speaks with send and recv only, and sendmsg could pass the port device's
// descriptor to a client (SCM_RIGHTS), who would then hold every port
// outside any filter.
constexpr int kServer[] = {
    SCMP_SYS(accept4),      SCMP_SYS(accept),         SCMP_SYS(recvfrom),
    SCMP_SYS(shutdown),     SCMP_SYS(getsockopt),     SCMP_SYS(setsockopt),
    SCMP_SYS(pread64),      SCMP_SYS(pwrite64),       SCMP_SYS(clone),
    SCMP_SYS(clone3),       SCMP_SYS(mprotect),       SCMP_SYS(madvise),
    SCMP_SYS(set_robust_list), SCMP_SYS(rseq),        SCMP_SYS(sched_yield),
    SCMP_SYS(sched_getaffinity), SCMP_SYS(getrandom),
};

// The keeper: the server's end, and the two files it removes.
constexpr int kKeeper[] = {SCMP_SYS(wait4), SCMP_SYS(waitid), SCMP_SYS(unlinkat)};

template <std::size_t N>
bool Allow(scmp_filter_ctx filter, const int (&calls)[N]) {
  for (int call : calls) {
    if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) != 0) return false;
  }
  return true;
}

// The role's table; the server may call kill with signal 0 only, and tgkill
// on its own threads only (the C library's raise and abort).
bool Install(bool server, std::string& why) {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (filter == nullptr) {
    why = "seccomp: cannot make a filter";
    return false;
  }
  bool ok = Allow(filter, kCommon);
  if (server) {
    // Signal 0 only asks whether a process lives (the simulated board's
    // check on who drives its SMBus host).
    const auto self = static_cast<scmp_datum_t>(::getpid());
    ok = ok && Allow(filter, kServer) &&
         seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(kill), 1, SCMP_A1(SCMP_CMP_EQ, 0)) == 0 &&
         seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, self)) == 0;
  } else {
    ok = ok && Allow(filter, kKeeper);
  }
  int err = 0;
  if (ok) err = -seccomp_load(filter);
  seccomp_release(filter);
  if (!ok || err != 0) {
    why = std::string("seccomp: ") + (ok ? std::strerror(err) : "cannot build the filter");
    return false;
  }
  return true;
}

}  // namespace

bool InstallServerFilter(std::string& why) { return Install(true, why); }

bool InstallKeeperFilter(std::string& why) { return Install(false, why); }

}  // namespace gate
