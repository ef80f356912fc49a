#include "platform/system/regular_file.h"
#include "platform/system/translate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace win {
namespace {

// O_NONBLOCK makes the open of a FIFO return at once (for reading: without a
// writer; for writing: ENXIO without a reader) instead of waiting for a peer;
// on a regular file it changes nothing.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

FileContents Failed(FileReadStatus status, int error = 0) {
  FileContents result;
  result.status = status;
  result.error = error;
  return result;
}

}  // namespace

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

FileContents ReadRegularFileAt(int dirfd, const std::string& name, std::size_t maxBytes) {
  const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | kOpenFlags);
  if (fd < 0) {
    const int e = errno;
    return Failed(e == ENOENT || e == ENOTDIR ? FileReadStatus::kMissing : FileReadStatus::kError,
                  e);
  }
  FileContents result;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result = Failed(FileReadStatus::kError, errno);
  } else if (!S_ISREG(st.st_mode)) {
    result = Failed(FileReadStatus::kNotRegular);
  } else if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    result = Failed(FileReadStatus::kTooLarge);
  } else {
    // The file may grow while it is read: reading goes on to the end, and one
    // byte beyond the bound tells that it has grown too large.
    std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t done = 0;
    int error = 0;
    for (;;) {
      if (done == text.size()) {
        if (text.size() > maxBytes) break;
        text.resize(std::min(text.size() * 2, maxBytes + 1));
      }
      const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (error != 0) {
      result = Failed(FileReadStatus::kError, error);
    } else if (done > maxBytes) {
      result = Failed(FileReadStatus::kTooLarge);
    } else {
      text.resize(done);
      result.text = std::move(text);
      result.owner = st.st_uid;
      result.mode = st.st_mode & 07777;
      result.status = FileReadStatus::kOk;
    }
  }
  ::close(fd);
  return result;
}

FileContents ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  return ReadRegularFileAt(AT_FDCWD, path, maxBytes);
}

std::string DescribeFileStatus(const FileContents& file) {
  switch (file.status) {
    case FileReadStatus::kOk:
      return {};
    case FileReadStatus::kMissing:
      return Tr("no such file");
    case FileReadStatus::kNotRegular:
      return Tr("not a regular file");
    case FileReadStatus::kTooLarge:
      return Format(Tr("larger than %d MiB"), static_cast<int>(kMaxWholeFileBytes >> 20));
    case FileReadStatus::kError:
      break;
  }
  return file.error != 0 ? std::strerror(file.error) : Tr("cannot be read");
}

AppendResult AppendToFile(const std::string& path, std::string_view data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | kOpenFlags, 0666);
  if (fd < 0) return AppendResult::kCannotOpen;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
    ::close(fd);
    return AppendResult::kNotRegular;
  }
  if (S_ISCHR(st.st_mode)) {
    // The open did not wait; the write may, as a stream's would (a terminal
    // held by Ctrl+S), rather than give up on EAGAIN.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    bool ok = WriteAll(fd, data);
    ok = ::close(fd) == 0 && ok;
    return ok ? AppendResult::kOk : AppendResult::kWriteFailed;
  }
  const off_t before = ::lseek(fd, 0, SEEK_END);
  bool ok = WriteAll(fd, data);
  // A short write leaves the start of the piece; the next one would be glued
  // to it. Cutting back needs the length from before the write; where even
  // that fails (a device, a lost medium) the write is reported all the same.
  if (!ok && before >= 0 && ::ftruncate(fd, before) != 0) ok = false;
  ok = ::close(fd) == 0 && ok;
  return ok ? AppendResult::kOk : AppendResult::kWriteFailed;
}

}  // namespace win
