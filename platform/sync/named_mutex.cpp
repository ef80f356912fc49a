#include "platform/sync/named_mutex.h"
#include "platform/sync/monotonic_deadline.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <signal.h>
#include <utility>

namespace win {
namespace {

constexpr std::uint32_t kMagic = 0x514D5458;  // "QMTX"
constexpr std::uint32_t kLayout = 1;

// What lies in the shared segment. The creator writes magic last.
struct Segment {
  std::uint32_t magic;
  std::uint32_t layout;
  pthread_mutex_t mutex;
};

// Byte ranges of the segment file used for open-file-description locks:
// every process with handles holds a read lock on kHandleByte, and the
// steps that decide whether the object exists hold a write lock on kGuardByte.
constexpr off_t kHandleByte = 0;
constexpr off_t kGuardByte = 1;

bool OfdLock(int fd, off_t byte, short type, bool wait) {
  struct flock lk {};
  lk.l_type = type;
  lk.l_whence = SEEK_SET;
  lk.l_start = byte;
  lk.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lk) == 0) return true;
    if (errno != EINTR) return false;
  }
}

pid_t ThreadId() { return gettid(); }

bool ThreadAlive(pid_t tid) { return tgkill(getpid(), tid, 0) == 0 || errno != ESRCH; }

// Name components keep letters, digits, '.' and '_'; everything else
// (the separator '-' included) becomes %XX, so that no two names meet.
std::string Escape(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '_';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Windows object names may carry a "Global\" or "Local\" prefix; the rest
// may not contain a backslash. There is one session here, so both prefixes
// name the same object as the bare name.
bool SegmentName(std::string_view name, std::string& out) {
  for (std::string_view prefix : {std::string_view("Global\\"), std::string_view("Local\\")}) {
    if (name.substr(0, prefix.size()) == prefix) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  if (name.empty() || name.find('\\') != std::string_view::npos) return false;
  out = "/quentor-" + std::to_string(geteuid());
  const std::string ns = NamedObjectNamespace();
  if (!ns.empty()) out += "-" + Escape(ns);
  out += "-" + Escape(name);
  return out.size() < 250;  // NAME_MAX of /dev/shm, with room to spare
}

DWORD FromErrno(int e) {
  switch (e) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOMEM:
    case ENOSPC:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_INVALID_NAME;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

}  // namespace

std::string NamedObjectNamespace() {
  const char* ns = std::getenv("QUENTOR_NAMESPACE");
  return ns != nullptr ? ns : "";
}

struct NamedMutex::Mapping {
  std::string shmName;
  dev_t dev = 0;
  ino_t ino = 0;
  int fd = -1;
  Segment* segment = nullptr;

  // Which thread of this process owns the mutex, and how many levels deep,
  // so that the last handle can give up the closing thread's ownership and a
  // mapping that another live thread still owns through is never unmapped
  // (that thread's robust list points into it). A mutex has one owner at a
  // time, so one entry is enough.
  std::mutex ownerLock;
  pid_t ownerTid = 0;
  int ownerDepth = 0;

  ~Mapping();
  void Obtained(bool abandoned) {
    std::lock_guard<std::mutex> guard(ownerLock);
    if (!abandoned && ownerTid == ThreadId()) {
      ++ownerDepth;
    } else {
      ownerTid = ThreadId();
      ownerDepth = 1;
    }
  }
  bool OwnedByCaller() {
    std::lock_guard<std::mutex> guard(ownerLock);
    return ownerTid == ThreadId() && ownerDepth > 0;
  }
  void Released() {
    std::lock_guard<std::mutex> guard(ownerLock);
    if (ownerTid == ThreadId() && --ownerDepth == 0) ownerTid = 0;
  }
};

namespace {

// The process's mappings by segment file, so that all handles of one process
// on one mutex share one mapping and one lock-holding file description.
struct Table {
  std::mutex lock;
  std::map<std::pair<dev_t, ino_t>, std::weak_ptr<NamedMutex::Mapping>> mappings;
};

Table& Mappings() {
  static Table* table = [] {
    auto* t = new Table;  // outlives every static handle
    // A forked child must not share the parent's lock-holding file
    // descriptions: the parent's "last handle" test would count the child's
    // handles as its own. The child takes fresh ones on the same segments.
    pthread_atfork([] { Mappings().lock.lock(); }, [] { Mappings().lock.unlock(); },
                   [] {
                     Table& tt = Mappings();
                     for (auto& entry : tt.mappings) {
                       std::shared_ptr<NamedMutex::Mapping> m = entry.second.lock();
                       if (!m) continue;
                       int fd = shm_open(m->shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
                       struct stat st {};
                       if (fd >= 0 && fstat(fd, &st) == 0 && st.st_ino == m->ino &&
                           st.st_dev == m->dev && OfdLock(fd, kHandleByte, F_RDLCK, true)) {
                         close(m->fd);
                         m->fd = fd;
                       } else if (fd >= 0) {
                         close(fd);
                       }
                       std::lock_guard<std::mutex> guard(m->ownerLock);
                       m->ownerTid = 0;  // the parent's threads do not exist here
                       m->ownerDepth = 0;
                     }
                     tt.lock.unlock();
                   });
    return t;
  }();
  return *table;
}

void InitSegment(Segment* s) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&s->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  s->layout = kLayout;
  __atomic_store_n(&s->magic, kMagic, __ATOMIC_RELEASE);
}

// Opens (and with create, makes) the segment of shmName; called with the
// table locked. On success the returned mapping holds the handle lock.
std::shared_ptr<NamedMutex::Mapping> Attach(Table& table, const std::string& shmName, bool create,
                                            bool& created, DWORD& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
      error = FromErrno(errno);
      return nullptr;
    }
    if (!OfdLock(fd, kGuardByte, F_WRLCK, true)) {
      error = ERROR_ACCESS_DENIED;
      close(fd);
      return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      error = ERROR_ACCESS_DENIED;
      close(fd);
      return nullptr;
    }
    if (st.st_nlink == 0) {  // removed by a last close while we waited: look again
      close(fd);
      continue;
    }
    if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
      error = ERROR_ACCESS_DENIED;  // not a private object of this user
      close(fd);
      return nullptr;
    }
    auto known = table.mappings.find({st.st_dev, st.st_ino});
    if (known != table.mappings.end()) {
      if (std::shared_ptr<NamedMutex::Mapping> m = known->second.lock()) {
        close(fd);  // the process already holds the handle lock through m
        created = false;
        return m;
      }
    }
    created = OfdLock(fd, kHandleByte, F_WRLCK, false);  // no handle open anywhere
    if (created && !create) {
      // What is left is a crashed owner's segment: the object does not exist.
      shm_unlink(shmName.c_str());
      close(fd);
      error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    if (created && (ftruncate(fd, 0) != 0 || ftruncate(fd, sizeof(Segment)) != 0)) {
      error = ERROR_DISK_FULL;
      close(fd);
      return nullptr;
    }
    if (!created && static_cast<size_t>(st.st_size) < sizeof(Segment)) {
      error = ERROR_INVALID_HANDLE;
      close(fd);
      return nullptr;
    }
    void* p = mmap(nullptr, sizeof(Segment), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
      error = ERROR_DISK_FULL;
      close(fd);
      return nullptr;
    }
    auto* segment = static_cast<Segment*>(p);
    if (created) {
      InitSegment(segment);
    } else if (__atomic_load_n(&segment->magic, __ATOMIC_ACQUIRE) != kMagic ||
               segment->layout != kLayout) {
      munmap(p, sizeof(Segment));
      close(fd);
      error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    // A write lock held by this description turns into the read lock
    // atomically; others wait on the guard, so no one sees the gap.
    OfdLock(fd, kHandleByte, F_RDLCK, false);
    OfdLock(fd, kGuardByte, F_UNLCK, false);
    auto m = std::make_shared<NamedMutex::Mapping>();
    m->shmName = shmName;
    m->dev = st.st_dev;
    m->ino = st.st_ino;
    m->fd = fd;
    m->segment = segment;
    table.mappings[{st.st_dev, st.st_ino}] = m;
    return m;
  }
  error = ERROR_ACCESS_DENIED;
  return nullptr;
}

// Waits for the mutex until deadline on the monotonic clock, so that a change
// of the calendar clock neither shortens nor stretches the wait.
int LockUntil(pthread_mutex_t* mutex, const struct timespec& deadline) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer knows neither pthread_mutex_clocklock nor an owner-died
  // result of a timed lock; its try-lock handles both. Poll, then.
  for (;;) {
    int r = pthread_mutex_trylock(mutex);
    if (r != EBUSY) return r;
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > deadline.tv_sec ||
        (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec)) {
      return ETIMEDOUT;
    }
    struct timespec pause {0, 1000000L};
    nanosleep(&pause, nullptr);
  }
#else
  return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline);
#endif
}

}  // namespace

NamedMutex::Mapping::~Mapping() {
  if (segment == nullptr) return;
  bool ownedElsewhere = false;
  {
    std::lock_guard<std::mutex> guard(ownerLock);
    if (ownerTid == ThreadId()) {
      for (int i = 0; i < ownerDepth; ++i) pthread_mutex_unlock(&segment->mutex);
      ownerTid = 0;
    }
    // A thread that ended owning it has been taken off by the kernel already.
    ownedElsewhere = ownerTid != 0 && ThreadAlive(ownerTid);
  }
  if (ownedElsewhere) return;  // another thread's robust list points here: keep it mapped
  Table& table = Mappings();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.mappings.find({dev, ino});
  if (it != table.mappings.end() && it->second.expired()) table.mappings.erase(it);
  // The last handle anywhere removes the name, so that a later open finds
  // nothing; a description waiting on the guard sees the link count 0.
  if (OfdLock(fd, kGuardByte, F_WRLCK, true)) {
    if (OfdLock(fd, kHandleByte, F_WRLCK, false)) shm_unlink(shmName.c_str());
  }
  munmap(segment, sizeof(Segment));
  close(fd);
}

NamedMutex::NamedMutex(std::string name, std::shared_ptr<Mapping> mapping)
    : name_(std::move(name)), mapping_(std::move(mapping)) {}

NamedMutex::~NamedMutex() = default;

namespace {
std::unique_ptr<NamedMutex> Fail(DWORD code, DWORD* error) {
  SetLastError(code);
  if (error) *error = code;
  return nullptr;
}

// The process's mapping of the named segment, opened or (create) made; null
// with code set when the name is invalid or the segment cannot be had.
std::shared_ptr<NamedMutex::Mapping> AttachByName(std::string_view name, bool create,
                                                  bool& created, DWORD& code) {
  std::string shmName;
  if (!SegmentName(name, shmName)) {
    code = ERROR_INVALID_NAME;
    return nullptr;
  }
  Table& table = Mappings();
  std::lock_guard<std::mutex> guard(table.lock);
  return Attach(table, shmName, create, created, code);
}
}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::Open(std::string_view name, DWORD* error) {
  bool created = false;
  DWORD code = ERROR_SUCCESS;
  std::shared_ptr<Mapping> m = AttachByName(name, false, created, code);
  if (!m) return Fail(code, error);
  SetLastError(ERROR_SUCCESS);
  if (error) *error = ERROR_SUCCESS;
  return std::unique_ptr<NamedMutex>(new NamedMutex(std::string(name), std::move(m)));
}

std::unique_ptr<NamedMutex> NamedMutex::Create(std::string_view name, bool initialOwner,
                                               bool* alreadyExisted, DWORD* error) {
  bool created = false;
  DWORD code = ERROR_SUCCESS;
  std::shared_ptr<Mapping> m = AttachByName(name, true, created, code);
  if (!m) return Fail(code, error);
  std::unique_ptr<NamedMutex> handle(new NamedMutex(std::string(name), std::move(m)));
  // A new mutex cannot have another owner yet: the poll obtains it.
  if (created && initialOwner) handle->Wait(0);
  if (alreadyExisted) *alreadyExisted = !created;
  code = created ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
  SetLastError(code);
  if (error) *error = code;
  return handle;
}

DWORD NamedMutex::Wait(DWORD ms) {
  pthread_mutex_t* mutex = &mapping_->segment->mutex;
  int r;
  if (ms == INFINITE) {
    r = pthread_mutex_lock(mutex);
  } else if (ms == 0) {
    r = pthread_mutex_trylock(mutex);
    if (r == EBUSY) r = ETIMEDOUT;
  } else {
    const timespec deadline = MonotonicDeadline(ms);
    r = LockUntil(mutex, deadline);
  }
  switch (r) {
    case 0:
      mapping_->Obtained(false);
      return WAIT_OBJECT_0;
    case EOWNERDEAD:
      // The owner ended while holding it; the mutex is ours and stays usable.
      pthread_mutex_consistent(mutex);
      mapping_->Obtained(true);
      return WAIT_ABANDONED;
    case ETIMEDOUT:
      return WAIT_TIMEOUT;
    default:  // EAGAIN (recursion limit), ENOTRECOVERABLE
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
  }
}

bool NamedMutex::Release() {
  // Asking first keeps a non-owner's call away from pthread_mutex_unlock,
  // which reports EPERM but which thread checkers count as a fault.
  if (!mapping_->OwnedByCaller() || pthread_mutex_unlock(&mapping_->segment->mutex) != 0) {
    SetLastError(ERROR_NOT_OWNER);
    return false;
  }
  mapping_->Released();
  return true;
}

const std::string& NamedMutex::Name() const { return name_; }

}  // namespace win
