#include "gate/gate_socket.h"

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

bool Address(const std::string& path, sockaddr_un& address, std::string& why) {
  if (SocketAddress(path, address)) return true;
  why = win::Format(win::Tr("socket path \"%s\" is empty or longer than %d bytes"), path.c_str(),
                    static_cast<int>(sizeof address.sun_path - 1));
  return false;
}

bool Answers(const sockaddr_un& address) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

bool MakeFolder(const std::string& path, std::string& why) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  const std::string folder = path.substr(0, slash);
  for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos == folder.size() || folder[pos] == '/') {
      if (mkdir(folder.substr(0, pos).c_str(), 0755) != 0 && errno != EEXIST) {
        why = folder.substr(0, pos) + ": " + std::strerror(errno);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int ListenGateSocket(const std::string& path, gid_t group, std::string& why) {
  sockaddr_un address;
  if (!Address(path, address, why) || !MakeFolder(path, why)) return -1;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      why = win::Format(win::Tr("%s exists and is not a socket"), path.c_str());
      return -1;
    }
    if (Answers(address)) {
      why = win::Format(win::Tr("another quengate already serves %s"), path.c_str());
      return -1;
    }
    unlink(path.c_str());
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    why = std::string("socket: ") + std::strerror(errno);
    return -1;
  }
  // Created as 0660 with the gate's own group, so that nobody else can
  // connect before the group is set.
  const mode_t old = umask(0117);
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  umask(old);
  if (bound != 0 || chown(path.c_str(), geteuid(), group) != 0 || chmod(path.c_str(), 0660) != 0 ||
      listen(fd, 64) != 0) {
    why = path + ": " + std::strerror(errno);
    if (bound == 0) unlink(path.c_str());
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace gate
