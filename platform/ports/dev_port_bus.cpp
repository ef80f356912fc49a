/*
 * Performs one-byte port reads and writes through a device file whose offset is the port number,
 * and explains why that file cannot be opened. ReadByte and WriteByte both fetch the descriptor
 * through Fd, which opens it on first use. ProbeDevPort and DescribeDevPortProblem work on a path
 * alone and close what they open.
 */
#include "platform/ports/dev_port_bus.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "platform/ports/device_namespace.h"
#include "platform/system/translate.h"

namespace win {

DevPortBus::DevPortBus(std::string path) : path_(std::move(path)) {}

DevPortBus::DevPortBus(std::string path, int openFd) : path_(std::move(path)), fd_(openFd) {}

DevPortBus::~DevPortBus() {
  if (fd_ >= 0) close(fd_);
}

int DevPortBus::Fd() {
  std::lock_guard<std::mutex> guard(lock_);
  // The open runs under the lock so that two threads cannot both open the file and lose one
  // descriptor. A failed open leaves fd_ negative, and the next call tries again.
  if (fd_ < 0) fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
  return fd_;
}

unsigned char DevPortBus::ReadByte(unsigned short port) {
  unsigned char value = 0xFF;
  int fd = Fd();
  // pread takes the offset as an argument, so concurrent calls share no file position and need no
  // lock here.
  if (fd >= 0 && pread(fd, &value, 1, static_cast<off_t>(port)) != 1) value = 0xFF;
  return value;
}

void DevPortBus::WriteByte(unsigned short port, unsigned char value) {
  int fd = Fd();
  if (fd >= 0) {
    // A port write reports nothing, like the OUT instruction it stands for.
    [[maybe_unused]] ssize_t n = pwrite(fd, &value, 1, static_cast<off_t>(port));
  }
}

DWORD ProbeDevPort(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return ERROR_SUCCESS;
  }
  switch (errno) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    default:
      return ERROR_ACCESS_DENIED;  // EACCES, EPERM (no CAP_SYS_RAWIO), EROFS, ...
  }
}

namespace {

// The active mode of the kernel's lockdown ("integrity", "confidentiality"),
// or "" when it is off or unknown.
std::string LockdownMode() {
  std::ifstream in("/sys/kernel/security/lockdown");
  std::string text;
  std::getline(in, text);
  // "none [integrity] confidentiality" has its brackets at 5 and 15, so substr(6, 9) gives
  // "integrity". A file that cannot be read leaves text empty and ends in "".
  const std::size_t open = text.find('[');
  const std::size_t close = text.find(']', open);
  if (open == std::string::npos || close == std::string::npos) return "";
  const std::string mode = text.substr(open + 1, close - open - 1);
  return mode == "none" ? "" : mode;
}

}  // namespace

std::string DescribeDevPortProblem(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return Format(Tr("%s: opens"), path.c_str());
  }
  // Saved at once, because the calls below, among them the reading of the lockdown file, may
  // change errno.
  const int err = errno;
  const char* const cause = std::strerror(err);
  if (err == EACCES || err == EPERM) {
    const std::string lockdown = LockdownMode();
    return lockdown.empty()
               ? Format(Tr("%s: %s (needs root or CAP_SYS_RAWIO)"), path.c_str(), cause)
               : Format(Tr("%s: %s (the kernel is in lockdown, %s, which refuses it to root too)"), path.c_str(),
                        cause, lockdown.c_str());
  }
  if (err == ENOENT || err == ENXIO || err == ENODEV) {
    return Format(Tr("%s: %s (a kernel without CONFIG_DEVPORT, or a container without the device)"),
                  path.c_str(), cause);
  }
  return path + ": " + cause;
}

}  // namespace win
