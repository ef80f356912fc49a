#include "gate/confinement.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gate {
namespace {

bool SetCapabilities(const __user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, data) == 0;
}

// The thread's capability sets. When the kernel does not tell them, none
// counts as effective and they do not count as empty either.
struct Capabilities {
  __user_cap_data_struct data[2]{};
  bool known = false;
  Capabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    known = syscall(SYS_capget, &header, data) == 0;
  }
  bool Effective(int cap) const {
    return known && ((data[cap / 32].effective >> (cap % 32)) & 1U) != 0;
  }
  bool None() const {
    if (!known) return false;
    for (const auto& d : data) {
      if (d.effective != 0 || d.permitted != 0 || d.inheritable != 0) return false;
    }
    return true;
  }
};

bool Effective(int cap) { return Capabilities().Effective(cap); }

}  // namespace

bool Confine(const SocketFolder& folder, const ServiceUser* user, Confinement& result,
             std::string& why) {
  result = {};
  if (Effective(CAP_SETGID) && setgroups(0, nullptr) != 0) {
    why = std::string("setgroups: ") + std::strerror(errno);
    return false;
  }

  // The capability is asked first: under systemd's @system-service filter a
  // chroot call would kill the process rather than fail. The descriptor of
  // the folder becomes the root itself, so it opens no way out.
  if (!Effective(CAP_SYS_CHROOT)) {
    result.notes.push_back("the file system is not confined to " + folder.Path() +
                           " (no CAP_SYS_CHROOT: the service manager confines it)");
  } else if (!folder.MakeRoot()) {
    why = "confining to " + folder.Path() + ": " + std::strerror(errno);
    return false;
  }

  // Without CAP_SETPCAP the bounding set stays as the service manager left
  // it; no_new_privs below keeps an exec from using it.
  for (int cap = 0; prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap) {
    if (prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0) break;
  }
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);  // EINVAL before Linux 4.3

  // Real, effective and saved ids alike, so that no way back to uid 0
  // stays; leaving uid 0 also empties the permitted and effective sets.
  if (user != nullptr) {
    uid_t r = 0, e = 0, saved = 0;
    gid_t gr = 0, ge = 0, gs = 0;
    if (setresgid(user->gid, user->gid, user->gid) != 0 ||
        setresuid(user->uid, user->uid, user->uid) != 0 || getresuid(&r, &e, &saved) != 0 ||
        getresgid(&gr, &ge, &gs) != 0 || r != user->uid || e != user->uid || saved != user->uid ||
        gr != user->gid || ge != user->gid || gs != user->gid) {
      why = "becoming user " + user->name + ": " + std::strerror(errno) +
            " (needs CAP_SETUID and CAP_SETGID at start)";
      return false;
    }
  }

  const __user_cap_data_struct none[2]{};
  if (!SetCapabilities(none) || !Capabilities().None()) {
    why = std::string("dropping the capabilities: ") + std::strerror(errno);
    return false;
  }
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    why = std::string("no_new_privs: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace gate
