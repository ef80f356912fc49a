/*
 * Writes the process id to a temporary name and renames it over the final one, so a reader sees
 * the old file or the complete new one. Both steps go through the folder's descriptor.
 */
#include "gate/pid_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace gate {

bool WritePidFile(const SocketFolder& folder, pid_t pid, std::string& why) {
  const std::string temp = std::string(kPidFileName) + ".new";
  const int dir = folder.Fd();
  unlinkat(dir, temp.c_str(), 0);
  // O_EXCL creates a new file or fails: it opens no FIFO and follows no link.
  const int fd = openat(dir, temp.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  char line[32];
  const int length = std::snprintf(line, sizeof line, "%d\n", static_cast<int>(pid));
  const bool ok = fd >= 0 && write(fd, line, static_cast<std::size_t>(length)) == length;
  // Saved before close, which may change errno; a failed rename sets errno later and is reported
  // from there.
  const int err = errno;
  if (fd >= 0) close(fd);
  if (!ok || renameat(dir, temp.c_str(), dir, kPidFileName) != 0) {
    why = folder.Path() + "/" + kPidFileName + ": " + std::strerror(ok ? errno : err);
    unlinkat(dir, temp.c_str(), 0);
    return false;
  }
  return true;
}

}  // namespace gate
