// What the gate keeps once it serves: nothing of the file system but its
// socket's folder, and no privilege. By then its socket listens, its log is
// connected and its bus is open; the descriptor of /dev/port keeps the right
// that CAP_SYS_RAWIO gave when it was opened (the kernel checks the
// capability at open, not at each read or write), so the capability itself
// is no longer needed.
//
// Confine, in this order, each step where the process may take it:
//  - drops its supplementary groups (CAP_SETGID);
//  - makes the socket's folder its root directory (CAP_SYS_CHROOT: a daemon
//    that root started; under systemd the unit's ProtectSystem and
//    PrivateTmp confine the file system instead, and the step is left out;
//    the folder is one that nobody but root may write in, gate/socket_folder.h);
//  - empties the capability bounding set (CAP_SETPCAP), so that no program it
//    could run would get any capability back;
//  - becomes the service user, when one is given (real, effective and saved
//    uid and gid: CAP_SETUID and CAP_SETGID), which is fatal when it fails;
//  - drops every capability, effective, permitted, inheritable and ambient,
//    and sets no_new_privs. These two always work, and failing them is fatal.
// The server process then loads its system call filter
// (gate/syscall_filter.h), and so does the keeper, which stays uid 0 without
// any capability only so that it may remove the socket and the pid file
// from the root-owned folder at the end (gate/keeper.h).
//
// Capabilities and ids belong to a thread: Confine runs before the gate
// starts any.
// Inside the new root the gate's files are reached through the folder's
// descriptor (RemoveFile), and the gate looks up no user names (the C
// library would read its files, /etc/nsswitch.conf among them, inside the
// folder): clients are logged by uid and pid.
#pragma once

#include <string>
#include <vector>

#include "gate/service_user.h"
#include "gate/socket_folder.h"

namespace gate {

struct Confinement {
  std::vector<std::string> notes;  // a line for the log per step left out
};

// false with why when a step that must work failed.
bool Confine(const SocketFolder& folder, const ServiceUser* user, Confinement& result,
             std::string& why);

}  // namespace gate
