// The folder of the gate's socket and pid file, opened once and acted on
// only through that descriptor: the gate binds, sets the group of, replaces
// and removes its files there by name, so that no path is resolved again
// while it runs with rights, and no link is followed.
//
// A folder that belongs to another user, or that anyone but its owner may
// write in (group-writable included; the sticky /tmp too), is refused: a
// user who can rename files there could swap a link in for the socket or the
// pid file between two steps of the gate. The owner is root, or the gate's
// own user when it runs as another (then nobody but that user is trusted).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

namespace gate {

class SocketFolder {
 public:
  // The folder of socketPath, created (0755) with the folders above it when
  // missing, reached without following a link; every folder above it must
  // be root's (or the gate user's) and writable by nobody else unless it is
  // root's and sticky (/tmp). nullptr with why when it is refused or cannot
  // be opened.
  static std::unique_ptr<SocketFolder> Open(const std::string& socketPath, std::string& why);
  ~SocketFolder();
  SocketFolder(const SocketFolder&) = delete;
  SocketFolder& operator=(const SocketFolder&) = delete;

  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  // The socket's own name in the folder.
  const std::string& SocketName() const { return socket_; }
  // Removes a file of the folder by its name; works inside the new root too.
  void RemoveFile(const std::string& name) const;
  // The folder becomes the process's root directory and working folder.
  bool MakeRoot() const;

 private:
  SocketFolder(std::string path, std::string socket, int fd);
  std::string path_;
  std::string socket_;
  int fd_ = -1;
};

// The socket path's folder ("." for a bare name) and last component.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

}  // namespace gate
