#include "gate/gate_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ports/gate_protocol.h"
#include "platform/system/translate.h"

namespace gate {
namespace {

// Tells a live gate from a leftover file: connecting to a socket file whose process is gone is
// refused, while a listening process lets it succeed.
bool Answers(const sockaddr_un& address) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// Runs step with the folder as the working folder, so that the socket's
// bare name there is what bind and connect resolve (no path above it is
// looked up again), and returns to the former one.
template <typename Step>
bool InFolder(const SocketFolder& folder, Step step, std::string& why) {
  const int previous = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (previous < 0 || fchdir(folder.Fd()) != 0) {
    why = folder.Path() + ": " + std::strerror(errno);
    if (previous >= 0) close(previous);
    return false;
  }
  const bool ok = step();
  const int err = errno;
  const bool back = fchdir(previous) == 0;
  close(previous);
  errno = err;
  return ok && back;
}

int Bind(const SocketFolder& folder, const std::string& path, gid_t group, std::string& why) {
  const std::string& name = folder.SocketName();
  sockaddr_un address;
  if (!SocketAddress(path, address) || !SocketAddress(name, address) || name == "." ||
      name == "..") {
    why = win::Format(win::Tr("socket path \"%s\" is empty, names a folder, or is longer than %d bytes"),
                      path.c_str(), static_cast<int>(sizeof address.sun_path - 1));
    return -1;
  }
  struct stat st {};
  if (fstatat(folder.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      why = win::Format(win::Tr("%s exists and is not a socket"), path.c_str());
      return -1;
    }
    if (Answers(address)) {
      why = win::Format(win::Tr("another quengate already serves %s"), path.c_str());
      return -1;
    }
    unlinkat(folder.Fd(), name.c_str(), 0);
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    why = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  // Created as 0660, so that nobody else can connect before the group is
  // set; the group is set on the socket itself, never through a link.
  const mode_t old = umask(0117);
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  umask(old);
  if (bound != 0 ||
      fchownat(folder.Fd(), name.c_str(), geteuid(), group, AT_SYMLINK_NOFOLLOW) != 0 ||
      listen(fd, 64) != 0) {
    why = path + ": " + std::strerror(errno);
    if (bound == 0) unlinkat(folder.Fd(), name.c_str(), 0);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int ListenGateSocket(const SocketFolder& folder, const std::string& path, gid_t group,
                     std::string& why) {
  int fd = -1;
  if (!InFolder(folder, [&] { return (fd = Bind(folder, path, group, why)) >= 0; }, why)) {
    if (fd >= 0) {
      unlinkat(folder.Fd(), folder.SocketName().c_str(), 0);
      close(fd);
    }
    return -1;
  }
  return fd;
}

}  // namespace gate
