#include "gate/socket_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system/translate.h"

namespace gate {
namespace {

std::string ModeText(const struct stat& st) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  return mode;
}

// Which folder a check is of: one above the socket's, or the socket's own.
enum class Place { kAbove, kOwn };

// Root's (or the gate's own user's), and writable by nobody else; a folder
// above the socket's may also be a sticky folder of root's such as /tmp,
// where nobody may rename or remove what the gate made. Else a user could
// swap a link in for a folder on the path between two starts, or for the
// socket or the pid file between two steps of the gate.
bool Trusted(Place place, const std::string& path, const struct stat& st, std::string& why) {
  const bool above = place == Place::kAbove;
  const uid_t self = geteuid();
  if (st.st_uid != 0 && st.st_uid != self) {
    why = win::Format(above ? win::Tr("%s belongs to uid %u: the gate keeps its socket only below folders of root's")
                            : win::Tr("%s belongs to uid %u: the gate keeps its socket only in a folder of root's"),
                      path.c_str(), static_cast<unsigned>(st.st_uid));
    return false;
  }
  const bool stickyOfRoot = (st.st_mode & S_ISVTX) != 0 && st.st_uid == 0;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(above && stickyOfRoot)) {
    why = win::Format(above ? win::Tr("%s (mode %s) may be written by others than its owner: the gate keeps its "
                                      "socket only below folders that nobody else can change")
                            : win::Tr("%s (mode %s) may be written by others than its owner: the gate keeps its "
                                      "socket only in a folder that nobody else can write in"),
                      path.c_str(), ModeText(st).c_str());
    return false;
  }
  return true;
}

// The folder, opened by walking its path one component at a time from the
// root (or from the working folder for a relative path), never through a
// link, and making each missing folder (0755) on the way: nothing on the
// path is resolved twice, so nothing can be swapped in between the check of
// a folder and the step into it. -1 with why.
int WalkTo(const std::string& folder, std::string& why) {
  const bool absolute = !folder.empty() && folder.front() == '/';
  int fd = open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string(absolute ? "/" : ".") + ": " + std::strerror(errno);
    return -1;
  }
  std::string walked = absolute ? "" : ".";
  for (std::size_t at = 0; at <= folder.size();) {
    const std::size_t end = std::min(folder.find('/', at), folder.size());
    const std::string name = folder.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == ".") continue;
    struct stat above {};
    if (fstat(fd, &above) != 0 || !Trusted(Place::kAbove, walked.empty() ? "/" : walked, above, why)) {
      if (why.empty()) why = walked + ": " + std::strerror(errno);
      close(fd);
      return -1;
    }
    walked += "/" + name;
    if (mkdirat(fd, name.c_str(), 0755) != 0 && errno != EEXIST) {
      why = walked + ": " + std::strerror(errno);
      close(fd);
      return -1;
    }
    const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    close(fd);
    if (next < 0) {
      const bool link = error == ENOTDIR || error == ELOOP;
      why = link ? win::Format(win::Tr("%s: %s (every folder on the socket's path must be a folder, not a "
                                       "link)"),
                               walked.c_str(), std::strerror(error))
                 : walked + ": " + std::strerror(error);
      return -1;
    }
    fd = next;
  }
  return fd;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::unique_ptr<SocketFolder> SocketFolder::Open(const std::string& socketPath, std::string& why) {
  const std::string folder = FolderOf(socketPath);
  const int fd = WalkTo(folder, why);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    why = folder + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  if (Trusted(Place::kOwn, folder, st, why)) {
    return std::unique_ptr<SocketFolder>(new SocketFolder(folder, NameOf(socketPath), fd));
  }
  close(fd);
  return nullptr;
}

SocketFolder::SocketFolder(std::string path, std::string socket, int fd)
    : path_(std::move(path)), socket_(std::move(socket)), fd_(fd) {}

SocketFolder::~SocketFolder() {
  if (fd_ >= 0) close(fd_);
}

void SocketFolder::RemoveFile(const std::string& name) const { unlinkat(fd_, name.c_str(), 0); }

bool SocketFolder::MakeRoot() const {
  return fchdir(fd_) == 0 && chroot(".") == 0 && chdir("/") == 0;
}

}  // namespace gate
