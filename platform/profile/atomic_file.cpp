#include "platform/profile/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

namespace win {
namespace {

// Closes a descriptor when its scope ends.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes and reports whether the close itself succeeded (it can report a
  // delayed write error).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Follows symbolic links at path (a dangling one included: the file is then
// created at its target), at most 16 levels.
std::string ResolveLinks(std::string path) {
  for (int depth = 0; depth < 16; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return path;
    std::string link(target, static_cast<std::size_t>(n));
    if (link.front() == '/') {
      path = link;
    } else {
      const auto slash = path.rfind('/');
      path = (slash == std::string::npos) ? link : path.substr(0, slash + 1) + link;
    }
  }
  return path;
}

bool IsTempOf(std::string_view entry, std::string_view base) {
  const std::string_view infix = kTempFileInfix;
  if (!entry.starts_with(base)) return false;
  entry.remove_prefix(base.size());
  if (!entry.starts_with(infix)) return false;
  entry.remove_prefix(infix.size());
  // "<pid>.<n>"
  const auto dot = entry.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 1 == entry.size()) return false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (i != dot && (entry[i] < '0' || entry[i] > '9')) return false;
  }
  return true;
}

// Removes the temporary files of crashed writers. Only called under the
// folder lock, so no writer is using one of them.
void RemoveLeftovers(int dirfd, const std::string& base) {
  const int copy = ::dup(dirfd);
  if (copy < 0) return;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    ::close(copy);
    return;
  }
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (IsTempOf(e->d_name, base)) ::unlinkat(dirfd, e->d_name, 0);
  }
  ::closedir(dir);
}

std::atomic<unsigned> tempCounter{0};

// Writes text to a new temporary file beside base and returns its name, or
// an empty string on failure (nothing left behind).
std::string WriteTemp(int dirfd, const std::string& base, const std::string& text,
                      const struct stat* old) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = base + kTempFileInfix + std::to_string(::getpid()) + "." +
                             std::to_string(tempCounter.fetch_add(1));
    // A new profile gets 0666 less the umask, as any file the user creates.
    Fd fd(::openat(dirfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                   old != nullptr ? 0600 : 0666));
    if (fd.Get() < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    bool ok = true;
    if (old != nullptr) {
      ok = ::fchmod(fd.Get(), old->st_mode & 07777) == 0;
      // Only root can give the file back to its owner; for anyone else the
      // file is theirs already (they could not replace it otherwise). Where
      // root cannot, the old file stays: a profile that changed hands to
      // root would lock its owner out of it.
      if (ok && ::geteuid() == 0 && (old->st_uid != 0 || old->st_gid != 0)) {
        ok = ::fchown(fd.Get(), old->st_uid, old->st_gid) == 0;
      }
    }
    ok = ok && WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0;
    ok = fd.Close() && ok;
    if (!ok) {
      ::unlinkat(dirfd, name.c_str(), 0);
      return {};
    }
    return name;
  }
  return {};
}

}  // namespace

bool EditFileAtomically(const std::string& path,
                        const std::function<std::optional<std::string>(const std::string& current,
                                                                       bool exists)>& edit) {
  if (path.empty()) return false;
  const std::string target = ResolveLinks(path);
  const auto slash = target.rfind('/');
  const std::string dirPath = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return false;

  Fd dir(::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return false;
  // Serialises the read-modify-write of all writers of this folder (threads
  // and processes alike: each open of the folder is a lock of its own). Where
  // the file system has no flock the edit still runs, only unserialised.
  int rc;
  do {
    rc = ::flock(dir.Get(), LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  const bool locked = rc == 0;
  if (locked) RemoveLeftovers(dir.Get(), base);

  const FileContents current = ReadRegularFileAt(dir.Get(), base);
  if (current.status != FileReadStatus::kOk && current.status != FileReadStatus::kMissing) {
    return false;
  }
  const bool exists = current.status == FileReadStatus::kOk;
  const std::optional<std::string> next = edit(current.text, exists);
  if (!next) return false;
  if (exists && *next == current.text) return true;
  // A profile the user made read-only stays as it is, although the folder
  // would allow replacing it.
  if (exists && ::faccessat(dir.Get(), base.c_str(), W_OK, AT_EACCESS) != 0) return false;

  struct stat old {};
  const bool haveOld = exists && ::fstatat(dir.Get(), base.c_str(), &old, 0) == 0;
  const std::string temp = WriteTemp(dir.Get(), base, *next, haveOld ? &old : nullptr);
  if (temp.empty()) return false;
  if (::renameat(dir.Get(), temp.c_str(), dir.Get(), base.c_str()) != 0) {
    ::unlinkat(dir.Get(), temp.c_str(), 0);
    return false;
  }
  // The rename is durable only once the folder is on disk. File systems that
  // cannot sync a folder say EINVAL; nothing more can be done there.
  if (::fsync(dir.Get()) != 0 && errno != EINVAL && errno != ENOTSUP) return false;
  return true;
}

}  // namespace win
