#include "platform/services/service_manager.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/services/driver_host.h"
#include "platform/services/service_record.h"
#include "platform/services/system_path.h"

namespace win {

namespace {

constexpr const char* kDefaultRoot = "/var/lib/quentor/services";
// Bounds what Read takes into memory; a larger record counts as unreadable.
constexpr std::size_t kMaxRecordBytes = 64 * 1024;

// ---- handles ---------------------------------------------------------------

struct HandleData {
  // LookUp compares this, so a service handle passed as a manager, or the reverse, is an invalid
  // handle.
  bool manager = true;
  // Fixed when the manager is opened and passed on to its service handles; a later change of the
  // environment does not move them to another database.
  std::string root;
  std::string key;  // services: the file-name stem
  // Holds specific rights only; the generic ones are mapped before they are stored.
  ACCESS_MASK access = 0;
};

}  // namespace
}  // namespace win

// The handle is only an address: the data lives in the table below, so that a
// stale or foreign handle is recognised instead of being dereferenced.
struct win::SC_HANDLE__ {
  char unused;
};

namespace win {
namespace {

std::mutex g_handleMutex;
std::unordered_map<SC_HANDLE, HandleData> g_handles;

SC_HANDLE NewHandle(HandleData data) {
  SC_HANDLE handle = new SC_HANDLE__{};
  std::lock_guard lock(g_handleMutex);
  g_handles.emplace(handle, std::move(data));
  return handle;
}

// Gives a copy, so a call can go on with its data while another thread closes the handle.
std::optional<HandleData> LookUp(SC_HANDLE handle, bool manager) {
  std::lock_guard lock(g_handleMutex);
  const auto it = g_handles.find(handle);
  if (it == g_handles.end() || it->second.manager != manager) return std::nullopt;
  return it->second;
}

// ---- access rights ---------------------------------------------------------

struct GenericMapping {
  // readOnly lists the rights that need no write access to the folder. A request for anything
  // beyond it has to pass CheckWritable.
  ACCESS_MASK read, write, execute, all, readOnly;
};

// readOnly has SC_MANAGER_CONNECT in addition to the read rights because OpenSCManagerA adds that
// right to every request.
constexpr GenericMapping kManagerMapping{
    SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS | READ_CONTROL,
    SC_MANAGER_CREATE_SERVICE | SC_MANAGER_MODIFY_BOOT_CONFIG | READ_CONTROL,
    SC_MANAGER_CONNECT | SC_MANAGER_LOCK | READ_CONTROL, SC_MANAGER_ALL_ACCESS,
    SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS |
        READ_CONTROL};

// Here readOnly equals read, so a handle that may start, stop or delete needs a writable folder
// already when it is opened.
constexpr GenericMapping kServiceMapping{
    SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
        SERVICE_ENUMERATE_DEPENDENTS | READ_CONTROL,
    SERVICE_CHANGE_CONFIG | READ_CONTROL,
    SERVICE_START | SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_USER_DEFINED_CONTROL |
        READ_CONTROL,
    SERVICE_ALL_ACCESS,
    SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_INTERROGATE |
        SERVICE_ENUMERATE_DEPENDENTS | READ_CONTROL};

ACCESS_MASK MapGeneric(ACCESS_MASK access, const GenericMapping& m) {
  // The generic bits are taken out and replaced by their specific rights; other bits pass
  // unchanged. GENERIC_READ | SERVICE_START on a service becomes the read rights plus
  // SERVICE_START.
  ACCESS_MASK mapped = access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
  if (access & GENERIC_READ) mapped |= m.read;
  if (access & GENERIC_WRITE) mapped |= m.write;
  if (access & GENERIC_EXECUTE) mapped |= m.execute;
  if (access & GENERIC_ALL) mapped |= m.all;
  return mapped;
}

// ---- the database folder ---------------------------------------------------

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    default:
      return ERROR_WRITE_FAULT;
  }
}

std::string DatabaseRoot() {
  const char* root = std::getenv("QUENTOR_SCM_ROOT");
  // An empty variable counts as unset.
  return root && *root ? root : kDefaultRoot;
}

void MakeFolders(const std::string& path) {
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    // Failures are ignored, since a folder may exist already; CheckWritable looks at the result
    // afterwards. For "/a/b" this makes "/a", then "/a/b".
    if (pos == path.size() || path[pos] == '/') mkdir(path.substr(0, pos).c_str(), 0755);
  }
}

// ERROR_SUCCESS when this process may change the database.
DWORD CheckWritable(const std::string& root, bool create) {
  if (create) MakeFolders(root);
  struct stat st;
  if (stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  // AT_EACCESS tests the effective user, as the later file calls do. Creating and removing names
  // in a folder takes both write and search permission.
  if (faccessat(AT_FDCWD, root.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// An advisory lock on the database folder for the duration of one call.
class FolderLock {
 public:
  // O_CLOEXEC matters for more than tidiness: an flock belongs to the open file, which a spawned
  // child would share, so a daemon started under the lock could keep it after this object has
  // closed its descriptor.
  FolderLock(const std::string& root, bool exclusive)
      : fd_(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
      while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  // Makes names that were added or removed in the folder survive a crash; syncing a file does not
  // cover its folder entry.
  void Sync() const { fsync(fd_); }

 private:
  int fd_;
};

class Database {
 public:
  Database(const std::string& root, const std::string& key) : root_(root), key_(key) {}

  std::string Record() const { return root_ + "/" + key_ + ".service"; }
  std::string Running() const { return root_ + "/" + key_ + ".running"; }
  std::string Deleted() const { return root_ + "/" + key_ + ".deleted"; }

  // lstat does not follow links, so a dangling symbolic link also counts as present.
  static bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }

  // The registration, or nullopt when it is missing or cannot be read back.
  std::optional<ServiceRecord> Read() const {
    const int fd = open(Record().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    // The text may pass the limit by up to one buffer before the loop ends; the check after it
    // then refuses the record.
    while (text.size() <= kMaxRecordBytes &&
           ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
      if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    if (n < 0 || text.size() > kMaxRecordBytes) return std::nullopt;
    auto record = ParseServiceRecord(text);
    // A record whose name does not lead back to this file's key, such as a file copied under
    // another name, is treated as unreadable.
    if (!record || ServiceKey(record->name) != key_) return std::nullopt;
    return record;
  }

  // Writes the new registration to a temporary file and links it into place,
  // so the record appears complete or not at all and never replaces another.
  DWORD Write(const std::string& text) const {
    const std::string temp = root_ + "/." + key_ + ".new";  // no service name begins with '.'
    // A temporary file left by an interrupted write would make O_EXCL fail. The caller must hold
    // the exclusive lock, or this could remove the file of a writer still at work.
    unlink(temp.c_str());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return ErrorFromErrno(errno);
    int err = 0;
    for (std::size_t done = 0; done < text.size() && !err;) {
      const ssize_t n = write(fd, text.data() + done, text.size() - done);
      // A write may take only part of the data; the loop goes on from there.
      if (n > 0) done += static_cast<std::size_t>(n);
      else if (errno != EINTR) err = errno;
    }
    // fchmod restores the bits that the umask took from 0644. The fsync comes before the link, so
    // the final name does not appear ahead of its contents on disk.
    if (!err && (fchmod(fd, 0644) != 0 || fsync(fd) != 0)) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    // link fails with EEXIST if the name is taken, where rename would replace the file.
    if (!err && link(temp.c_str(), Record().c_str()) != 0) err = errno;
    unlink(temp.c_str());
    if (err == EEXIST) return ERROR_SERVICE_EXISTS;
    return err ? ErrorFromErrno(err) : ERROR_SUCCESS;
  }

  // Only the existence of a marker counts, so the file stays empty. An existing one is an error
  // because of O_EXCL.
  static DWORD CreateMarker(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return ErrorFromErrno(errno);
    close(fd);
    return ERROR_SUCCESS;
  }

 private:
  std::string root_;
  std::string key_;
};

// A service with a driver host runs while its driver process does; the
// others while their marker is there.
bool IsRunning(const Database& db, const ServiceRecord& record) {
  // With a host registered the running marker is not looked at.
  if (const auto host = FindDriverHost(record.name)) return host->Running();
  return Database::Exists(db.Running());
}

void FillStatus(const ServiceRecord& record, bool running, SERVICE_STATUS* status) {
  *status = SERVICE_STATUS{};
  status->dwServiceType = record.type;
  // Only these two states are reported, never a pending one, because starting and stopping finish
  // within the call.
  status->dwCurrentState = running ? SERVICE_RUNNING : SERVICE_STOPPED;
  status->dwControlsAccepted = running ? SERVICE_ACCEPT_STOP : 0;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

SC_HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return nullptr;
}

BOOL Succeed() {
  SetLastError(ERROR_SUCCESS);
  return 1;
}

}  // namespace

SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR databaseName, ACCESS_MASK desiredAccess) {
  // Only the local machine is served; null and an empty name both mean it.
  if (machineName && *machineName) return FailHandle(RPC_S_SERVER_UNAVAILABLE);
  if (databaseName && std::strcmp(databaseName, SERVICES_ACTIVE_DATABASEA) != 0) {
    return FailHandle(ERROR_DATABASE_DOES_NOT_EXIST);
  }
  const ACCESS_MASK access = MapGeneric(desiredAccess, kManagerMapping) | SC_MANAGER_CONNECT;
  const std::string root = DatabaseRoot();
  // Only a request for more than reading creates the folder. A read-only open succeeds without
  // one, and OpenServiceA then reports that the service does not exist.
  if (access & ~kManagerMapping.readOnly) {
    if (const DWORD error = CheckWritable(root, true)) return FailHandle(error);
  }
  SetLastError(ERROR_SUCCESS);
  return NewHandle({true, root, {}, access});
}

SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR serviceName, LPCSTR displayName,
                         ACCESS_MASK desiredAccess, DWORD serviceType, DWORD startType,
                         DWORD errorControl, LPCSTR binaryPathName, LPCSTR loadOrderGroup,
                         DWORD* tagId, LPCSTR dependencies, LPCSTR serviceStartName,
                         LPCSTR password) {
  const auto m = LookUp(manager, true);
  if (!m) return FailHandle(ERROR_INVALID_HANDLE);
  if (!(m->access & SC_MANAGER_CREATE_SERVICE)) return FailHandle(ERROR_ACCESS_DENIED);
  if (!serviceName || !IsValidServiceName(serviceName)) return FailHandle(ERROR_INVALID_NAME);
  const auto absent = [](LPCSTR s) { return !s || !*s; };
  // The record built below takes none of these settings, so they are refused rather than silently
  // dropped.
  if (!absent(loadOrderGroup) || tagId || !absent(dependencies) || !absent(serviceStartName) ||
      !absent(password) || !binaryPathName) {
    return FailHandle(ERROR_INVALID_PARAMETER);
  }
  const ServiceRecord record{serviceName, displayName ? displayName : serviceName, serviceType,
                             startType,   errorControl,                           binaryPathName};
  if (!IsValidServiceRecord(record)) return FailHandle(ERROR_INVALID_PARAMETER);

  const Database db(m->root, ServiceKey(serviceName));
  const FolderLock lock(m->root, true);
  if (!lock.Held()) return FailHandle(ERROR_ACCESS_DENIED);
  if (db.Read()) {
    return FailHandle(Database::Exists(db.Deleted()) ? ERROR_SERVICE_MARKED_FOR_DELETE
                                                     : ERROR_SERVICE_EXISTS);
  }
  // No readable registration: set a damaged one aside and drop the state
  // markers of a service that no longer exists.
  if (Database::Exists(db.Record())) rename(db.Record().c_str(), (db.Record() + ".damaged").c_str());
  // Both markers go before the new record is written; otherwise a crash in between could leave the
  // new service looking as if it ran or awaited deletion.
  unlink(db.Running().c_str());
  unlink(db.Deleted().c_str());
  const DWORD error = db.Write(FormatServiceRecord(record));
  lock.Sync();
  if (error) return FailHandle(error);
  SetLastError(ERROR_SUCCESS);
  return NewHandle({false, m->root, ServiceKey(serviceName),
                    MapGeneric(desiredAccess, kServiceMapping)});
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR serviceName, ACCESS_MASK desiredAccess) {
  const auto m = LookUp(manager, true);
  if (!m) return FailHandle(ERROR_INVALID_HANDLE);
  if (!serviceName || !IsValidServiceName(serviceName)) return FailHandle(ERROR_INVALID_NAME);
  const ACCESS_MASK access = MapGeneric(desiredAccess, kServiceMapping);
  if (access & ~kServiceMapping.readOnly) {
    // Passes false: opening a service does not create a missing folder.
    if (const DWORD error = CheckWritable(m->root, false)) return FailHandle(error);
  }
  const Database db(m->root, ServiceKey(serviceName));
  const FolderLock lock(m->root, false);
  if (!lock.Held() || !db.Read()) return FailHandle(ERROR_SERVICE_DOES_NOT_EXIST);
  SetLastError(ERROR_SUCCESS);
  return NewHandle({false, m->root, ServiceKey(serviceName), access});
}

BOOL StartServiceA(SC_HANDLE service, DWORD /*numArgs*/, LPCSTR* /*args*/) {
  const auto s = LookUp(service, false);
  if (!s) return Fail(ERROR_INVALID_HANDLE);
  if (!(s->access & SERVICE_START)) return Fail(ERROR_ACCESS_DENIED);
  const Database db(s->root, s->key);
  const FolderLock lock(s->root, true);
  const auto record = lock.Held() ? db.Read() : std::nullopt;
  if (!record) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  if (Database::Exists(db.Deleted())) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  if (record->start == SERVICE_DISABLED) return Fail(ERROR_SERVICE_DISABLED);
  const auto host = FindDriverHost(record->name);
  if (IsRunning(db, *record)) {
    if (host) host->StartWhileRunning();
    return Fail(ERROR_SERVICE_ALREADY_RUNNING);
  }
  if (host) {
    const DWORD started = host->Start();
    return started ? Fail(started) : Succeed();
  }
  DWORD error = ERROR_SUCCESS;
  if (!ResolveSystemPath(SystemRoot(), record->imagePath, &error)) return Fail(error);
  error = Database::CreateMarker(db.Running());
  lock.Sync();
  return error ? Fail(error) : Succeed();
}

BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status) {
  const auto s = LookUp(service, false);
  if (!s) return Fail(ERROR_INVALID_HANDLE);
  if (!status) return Fail(ERROR_INVALID_PARAMETER);
  const ACCESS_MASK needed = control == SERVICE_CONTROL_STOP          ? SERVICE_STOP
                             : control == SERVICE_CONTROL_INTERROGATE ? SERVICE_INTERROGATE
                                                                      : SERVICE_USER_DEFINED_CONTROL;
  if (!(s->access & needed)) return Fail(ERROR_ACCESS_DENIED);
  const Database db(s->root, s->key);
  const FolderLock lock(s->root, true);
  const auto record = lock.Held() ? db.Read() : std::nullopt;
  if (!record) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  const bool running = IsRunning(db, *record);
  FillStatus(*record, running, status);
  if (control != SERVICE_CONTROL_STOP && control != SERVICE_CONTROL_INTERROGATE) {
    return Fail(ERROR_INVALID_SERVICE_CONTROL);
  }
  if (!running) {
    if (control == SERVICE_CONTROL_STOP) {
      if (const auto host = FindDriverHost(record->name)) host->StopWhileStopped();
    }
    return Fail(ERROR_SERVICE_NOT_ACTIVE);
  }
  if (control == SERVICE_CONTROL_INTERROGATE) return Succeed();

  // The registration goes first, so that an interrupted stop never leaves a
  // service that is registered but can be neither created nor deleted.
  if (Database::Exists(db.Deleted())) {
    unlink(db.Record().c_str());
    unlink(db.Deleted().c_str());
  }
  if (const auto host = FindDriverHost(record->name)) {
    if (const DWORD stopped = host->Stop()) return Fail(stopped);
  } else if (unlink(db.Running().c_str()) != 0) {
    return Fail(ErrorFromErrno(errno));
  }
  lock.Sync();
  FillStatus(*record, false, status);
  return Succeed();
}

BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status) {
  const auto s = LookUp(service, false);
  if (!s) return Fail(ERROR_INVALID_HANDLE);
  if (!status) return Fail(ERROR_INVALID_PARAMETER);
  if (!(s->access & SERVICE_QUERY_STATUS)) return Fail(ERROR_ACCESS_DENIED);
  const Database db(s->root, s->key);
  const FolderLock lock(s->root, false);
  const auto record = lock.Held() ? db.Read() : std::nullopt;
  if (!record) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  // For a service with a host this asks the driver itself while the shared lock is held.
  FillStatus(*record, IsRunning(db, *record), status);
  return Succeed();
}

BOOL DeleteService(SC_HANDLE service) {
  const auto s = LookUp(service, false);
  if (!s) return Fail(ERROR_INVALID_HANDLE);
  if (!(s->access & DELETE)) return Fail(ERROR_ACCESS_DENIED);
  const Database db(s->root, s->key);
  const FolderLock lock(s->root, true);
  const auto record = lock.Held() ? db.Read() : std::nullopt;
  if (!record) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
  if (Database::Exists(db.Deleted())) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  // A running service only gets the marker and keeps its record until ControlService stops it; a
  // stopped one loses its record at once.
  const DWORD error = IsRunning(db, *record)
                          ? Database::CreateMarker(db.Deleted())
                          : (unlink(db.Record().c_str()) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno));
  lock.Sync();
  return error ? Fail(error) : Succeed();
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  {
    std::lock_guard lock(g_handleMutex);
    // Erasing comes before the delete. Of two threads closing the same handle only one erases an
    // entry and goes on to free it, and the address cannot be reused while it is still in the
    // table.
    if (g_handles.erase(handle) == 0) return Fail(ERROR_INVALID_HANDLE);
  }
  delete handle;
  return Succeed();
}

}  // namespace win
