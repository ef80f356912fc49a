/*
 * Writes the process id to a sibling file and renames it over the final name, which replaces an
 * older pid file in one step.
 */
#include "gate/pid_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gate {

bool WritePidFile(const std::string& path, std::string& why) {
  const std::string temp = path + ".new";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  char line[32];
  const int length = std::snprintf(line, sizeof line, "%d\n", static_cast<int>(getpid()));
  const bool ok = fd >= 0 && write(fd, line, static_cast<std::size_t>(length)) == length;
  // Saved at once, since close may change errno before the message is built.
  const int err = errno;
  if (fd >= 0) close(fd);
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    why = path + ": " + std::strerror(ok ? errno : err);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace gate
