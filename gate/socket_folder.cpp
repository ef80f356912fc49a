#include "gate/socket_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gate {
namespace {

bool MakeFolders(const std::string& folder, std::string& why) {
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
  if (!MakeFolders(folder, why)) return nullptr;
  // O_NOFOLLOW: the folder itself is not taken through a link.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    const bool link = errno == ENOTDIR || errno == ELOOP;
    why = folder + ": " + std::strerror(errno) +
          (link ? " (the socket's folder must be a folder, not a link)" : "");
    if (fd >= 0) close(fd);
    return nullptr;
  }
  const uid_t self = geteuid();
  if (st.st_uid != 0 && st.st_uid != self) {
    why = folder + " belongs to uid " + std::to_string(st.st_uid) +
          ": the gate keeps its socket only in a folder of root's";
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    why = folder + " (mode " + mode +
          ") may be written by others than its owner: the gate keeps its socket only in a "
          "folder that nobody else can write in";
  } else {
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
