/*
 * Carries port reads, writes, pauses and bus locks as fixed-size records over a Unix stream socket
 * to a gate process. Connect opens the socket and shakes hands; after that each public operation
 * takes mutex_, appends records to queued_, sends them and matches the answers in the order of the
 * requests. The private helpers take no lock themselves and rely on the caller for it. When an
 * exchange fails, Broken drops the connection, the operation reports 0xFF or a failure, and Usable
 * lets a later operation connect again.
 */
#include "platform/ports/gate_port_bus.h"

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/system/translate.h"

namespace win {
namespace {

// A gate that has not answered for this long is taken for gone.
constexpr int kAnswerSeconds = 10;
constexpr auto kReconnectPause = std::chrono::seconds(1);
constexpr std::size_t kMaxQueuedWrites = 64;

// 2500 ms becomes 2 s and 500000 us. 0 ms gives a zero timeval, which SO_RCVTIMEO takes as no
// limit; Lock relies on that for an endless wait.
void SetReceiveTimeout(int fd, long ms) {
  struct timeval tv {ms / 1000, (ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

std::string GroupName(gid_t gid) {
  struct group entry {};
  struct group* found = nullptr;
  char buffer[4096];
  // getgrgid_r also returns 0 when the group has no entry, with found left null, so both are
  // checked before the number is used as the name.
  if (getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return "gid " + std::to_string(gid);
}

// A permission error is explained by the group that owns the socket file, since joining that group
// is the usual remedy. If stat fails as well, the name "quentor" stands in for it.
std::string ConnectFailure(const std::string& path, int err) {
  if (err == EACCES || err == EPERM) {
    struct stat st {};
    const std::string group = stat(path.c_str(), &st) == 0 ? GroupName(st.st_gid) : "quentor";
    return Format(Tr("not in group %s, which the gate at %s serves"), group.c_str(), path.c_str());
  }
  return Format(Tr("no gate at %s (%s)"), path.c_str(), std::strerror(err));
}

// Counts the waits that succeeded, so that the destructor can give back those the holder did not
// release. The shared pointer keeps the bus alive as long as a lock object refers to it.
class GateBusLock : public BusLock {
 public:
  explicit GateBusLock(std::shared_ptr<GatePortBus> bus) : bus_(std::move(bus)) {}
  ~GateBusLock() override {
    while (depth_ > 0) Release();
  }
  BusLockWait Wait(unsigned ms) override {
    const BusLockWait result = bus_->Lock(ms);
    // An abandoned lock is held by this caller just like an obtained one, so it needs a Release
    // too.
    if (result == BusLockWait::kObtained || result == BusLockWait::kAbandoned) ++depth_;
    return result;
  }
  bool Release() override {
    if (depth_ == 0) return false;
    --depth_;
    bus_->Unlock();
    return true;
  }

 private:
  std::shared_ptr<GatePortBus> bus_;
  unsigned depth_ = 0;
};

}  // namespace

// One flag for each 16-bit port number, so SayNotice can index by port directly.
GatePortBus::GatePortBus(std::string path) : path_(std::move(path)), noticed_(0x10000, 0) {}

GatePortBus::~GatePortBus() {
  if (fd_ >= 0) {
    // Posted writes may still be waiting here, and closing the socket first would lose them.
    SendQueued();
    close(fd_);
  }
}

std::shared_ptr<GatePortBus> GatePortBus::Connect(const std::string& socketPath, std::string& why) {
  // The bus has to be owned by a shared_ptr from the start, because OpenBusLock calls
  // shared_from_this.
  std::shared_ptr<GatePortBus> bus(new GatePortBus(socketPath));
  if (!bus->Open(why)) return nullptr;
  return bus;
}

bool GatePortBus::Open(std::string& why) {
  sockaddr_un address;
  if (!gate::SocketAddress(path_, address)) {
    why = Format(Tr("no gate at \"%s\" (not a socket path)"), path_.c_str());
    return false;
  }
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // errno is used before close, which could overwrite it.
    why = ConnectFailure(path_, errno);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return false;
  }
  // Set before the handshake, so a gate that accepts the connection but stays silent makes Hello
  // fail instead of blocking it.
  SetReceiveTimeout(fd_, kAnswerSeconds * 1000L);
  // Bytes left from an earlier connection would otherwise be read as answers on this one.
  inputBegin_ = inputEnd_ = 0;
  queued_.clear();
  if (!Hello(why)) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

// Sends the version in the port field and the magic in arg, then expects a welcome record whose
// arg is the length of the text that follows it. That text holds lines with the configuration path
// and the refused port ranges.
bool GatePortBus::Hello(std::string& why) {
  gate::Record welcome{};
  if (!Send({gate::kHello, 0, gate::kVersion, gate::kMagic}) ||
      !ReceiveBytes(&welcome, sizeof welcome)) {
    why = Format(Tr("the gate at %s does not answer"), path_.c_str());
    return false;
  }
  if (welcome.type == gate::kRefused) {
    why = Format(Tr("the gate at %s refused the connection (its log says why)"), path_.c_str());
    return false;
  }
  // The length is checked before a string of that size is allocated and read.
  if (welcome.type != gate::kWelcome || welcome.port != gate::kVersion ||
      welcome.arg > gate::kMaxWelcomeText) {
    why = Format(Tr("the gate at %s speaks another protocol version"), path_.c_str());
    return false;
  }
  std::string text(welcome.arg, '\0');
  if (!ReceiveBytes(text.data(), text.size())) {
    why = Format(Tr("the gate at %s does not answer"), path_.c_str());
    return false;
  }
  // Hello runs again on every reconnect, so the ranges are rebuilt instead of added to the old
  // ones.
  refused_.clear();
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("config ", 0) == 0) configPath_ = line.substr(7);
    GateRefusedRange range;
    int used = 0;
    // "refuse 290 29f it87" gives first = 0x290, last = 0x29f and used = 15, where the driver name
    // begins. %n does not count in the result of sscanf, so 2 means that both numbers were read.
    if (std::sscanf(line.c_str(), "refuse %x %x %n", &range.first, &range.last, &used) == 2 &&
        used > 0) {
      range.driver = line.substr(static_cast<std::size_t>(used));
      refused_.push_back(range);
    }
  }
  return true;
}

bool GatePortBus::Usable() {
  if (fd_ >= 0) return true;
  // The operation that asks does not reach the gate unless a new connection
  // (tried at most once a second) succeeds.
  const auto now = std::chrono::steady_clock::now();
  bool reconnected = false;
  // With lastAttempt_ also set by Broken, a lost connection is not retried within the first
  // second, and operations in that time fail at once instead of each trying to connect.
  if (now - lastAttempt_ >= kReconnectPause) {
    lastAttempt_ = now;
    std::string why;
    reconnected = Open(why);
  }
  if (!reconnected) {
    ++failures_;
    return false;
  }
  std::fprintf(stderr, Tr("quentor: connected to the gate at %s again\n"), path_.c_str());
  brokenSaid_ = false;
  return true;
}

// Must run once for each failed exchange: it closes the socket because answers still under way
// could no longer be matched to requests. The message appears once, until Usable has connected
// again and cleared brokenSaid_.
void GatePortBus::Broken() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  queued_.clear();  // the posted writes are lost with the operation under way
  ++failures_;
  lastAttempt_ = std::chrono::steady_clock::now();
  if (!brokenSaid_) {
    std::fprintf(stderr,
                 Tr("quentor: lost the connection to the gate at %s; the readings show * until "
                    "it answers again\n"),
                 path_.c_str());
    brokenSaid_ = true;
  }
}

// The record goes behind the writes already posted, so the gate receives everything in the order
// of the calls.
bool GatePortBus::Send(const gate::Record& record) {
  queued_.push_back(record);
  return SendQueued();
}

bool GatePortBus::SendQueued() {
  const bool ok = queued_.empty() || SendAll(queued_.data(), queued_.size() * sizeof(gate::Record));
  // Emptied after a failure too, so that no record is sent twice; callers on an open connection
  // then drop it.
  queued_.clear();
  return ok;
}

bool GatePortBus::SendAll(const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE could end the
    // process. send may take only part of the data, hence the loop.
    const ssize_t n = send(fd_, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool GatePortBus::ReceiveBytes(void* data, std::size_t size) {
  auto* out = static_cast<unsigned char*>(data);
  while (size > 0) {
    if (inputBegin_ == inputEnd_) {
      // Reads as much as the buffer holds, so one call can fetch many answers; the rest waits
      // between inputBegin_ and inputEnd_ for later calls. A closed connection (0) and an expired
      // time limit (-1) both end in false.
      const ssize_t n = recv(fd_, input_, sizeof input_, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      inputBegin_ = 0;
      inputEnd_ = static_cast<std::size_t>(n);
    }
    const std::size_t take = std::min(size, inputEnd_ - inputBegin_);
    std::memcpy(out, input_ + inputBegin_, take);
    inputBegin_ += take;
    out += take;
    size -= take;
  }
  return true;
}

// Notices may arrive ahead of the awaited answer and are reported on the way. Another type means
// that requests and answers are out of step, which counts as a failure.
bool GatePortBus::Receive(std::uint8_t type, gate::Record& answer) {
  for (;;) {
    if (!ReceiveBytes(&answer, sizeof answer)) return false;
    if (answer.type == type) return true;
    if (answer.type != gate::kNotice) return false;
    SayNotice(answer);
  }
}

void GatePortBus::SayNotice(const gate::Record& notice) {
  // One message per port for the life of the bus, whatever the direction: after a refused read, a
  // refused write of the same port is not reported.
  if (noticed_[notice.port]) return;
  noticed_[notice.port] = 1;
  const bool write = notice.value == gate::kWriteOutsideAllowList ||
                     notice.value == gate::kWriteHeldByDriver;
  const bool driver = notice.value == gate::kReadHeldByDriver ||
                      notice.value == gate::kWriteHeldByDriver;
  if (driver) {
    std::fprintf(stderr,
                 write ? Tr("quentor: the gate refused the write of port 0x%x: a kernel driver holds it "
                            "(--board hwmon reads the chips through the kernel)\n")
                       : Tr("quentor: the gate refused the read of port 0x%x: a kernel driver holds it "
                            "(--board hwmon reads the chips through the kernel)\n"),
                 notice.port);
  } else {
    std::fprintf(stderr,
                 write ? Tr("quentor: the gate refused the write of port 0x%x: it is not in the allow-list "
                            "in %s (reads give 0xFF, writes are dropped)\n")
                       : Tr("quentor: the gate refused the read of port 0x%x: it is not in the allow-list "
                            "in %s (reads give 0xFF, writes are dropped)\n"),
                 notice.port, configPath_.c_str());
  }
}

unsigned char GatePortBus::ReadByte(unsigned short port) {
  unsigned char value = 0xFF;
  ReadBytes(&port, &value, 1);
  return value;
}

void GatePortBus::ReadBytes(const unsigned short* ports, unsigned char* values, std::size_t n) {
  std::lock_guard<std::mutex> guard(mutex_);
  for (std::size_t done = 0; done < n;) {
    // In slices, so that the gate's answers never outgrow what it may queue.
    constexpr std::size_t kSlice = 256;
    // 600 ports go out as slices of 256, 256 and 88.
    const std::size_t count = std::min(kSlice, n - done);
    bool ok = Usable();
    if (ok) {
      for (std::size_t i = 0; i < count; ++i) queued_.push_back({gate::kRead, 0, ports[done + i], 0});
      ok = SendQueued();
    }
    for (std::size_t i = 0; i < count; ++i) {
      gate::Record answer{};
      // After the first failure nothing more is received, and the remaining values of the slice
      // become 0xFF.
      ok = ok && Receive(gate::kValue, answer);
      values[done + i] = ok ? answer.value : 0xFF;
    }
    // When Usable failed there is no connection and the failure is already counted, so Broken is
    // left out.
    if (!ok && fd_ >= 0) Broken();
    done += count;
  }
}

unsigned char GatePortBus::ReadThen(unsigned short port, unsigned char mask,
                                    const PortStep* steps, std::size_t n, unsigned char* values) {
  if (mask == 0 || n == 0 || n > gate::kMaxGuarded) {
    return PortBus::ReadThen(port, mask, steps, n, values);
  }
  std::lock_guard<std::mutex> guard(mutex_);
  for (std::size_t i = 0; i < n; ++i) values[i] = 0xFF;
  if (!Usable()) return 0xFF;
  // The mask travels in the value field and the number of steps in arg. The steps follow in the
  // same send, so no round trip lies between the read and the steps that depend on it.
  queued_.push_back({gate::kReadIf, mask, port, static_cast<std::uint32_t>(n)});
  for (std::size_t i = 0; i < n; ++i) {
    queued_.push_back(steps[i].write ? gate::Record{gate::kWrite, steps[i].value, steps[i].port, 0}
                                     : gate::Record{gate::kRead, 0, steps[i].port, 0});
  }
  gate::Record answer{};
  bool ok = SendQueued() && Receive(gate::kValue, answer);
  const unsigned char value = ok ? answer.value : 0xFF;
  for (std::size_t i = 0; i < n && ok; ++i) {
    // Writes get no answer; waiting for one would take the answer of the next read. Their slots in
    // values keep 0xFF.
    if (steps[i].write) continue;
    ok = Receive(gate::kValue, answer);
    // A step that did not run is answered 0xFF by the gate, as it is here.
    if (ok) values[i] = answer.value;
  }
  if (!ok && fd_ >= 0) Broken();
  return ok ? value : 0xFF;
}

void GatePortBus::WriteByte(unsigned short port, unsigned char value) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!Usable()) return;
  // Posted: it goes out with the next read, lock, unlock or Flush.
  queued_.push_back({gate::kWrite, value, port, 0});
  // The 64th queued record forces a send, which bounds the queue when a caller only writes.
  if (queued_.size() >= kMaxQueuedWrites && !SendQueued()) Broken();
}

void GatePortBus::Flush() {
  std::lock_guard<std::mutex> guard(mutex_);
  // Does not try to reconnect: without a connection the queue is empty, so there is nothing to
  // send.
  if (fd_ >= 0 && !SendQueued()) Broken();
}

void GatePortBus::Pause(unsigned ms) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (fd_ < 0) return;
  // The pause is a record like the others, so it takes its place after the writes posted before
  // it. Longer pauses are cut to kMaxPauseMs.
  queued_.push_back({gate::kPause, 0, 0, std::min<std::uint32_t>(ms, gate::kMaxPauseMs)});
  if (!SendQueued()) Broken();
}

BusLockWait GatePortBus::Lock(unsigned ms) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (!Usable()) return BusLockWait::kFailed;
  // The gate answers a lock request when its wait ends; the usual receive
  // limit is lengthened for a wait that could outlast it.
  const bool longWait = ms == 0xFFFFFFFFu || ms > (kAnswerSeconds - 2) * 1000u;
  // A wait of 9000 ms is above the 8000 ms threshold and gets a limit of 11000 ms; one of 5000 ms
  // keeps the usual 10 s. 0xFFFFFFFF, the endless wait, gives 0 for no limit.
  const long limit = ms == 0xFFFFFFFFu ? 0 : static_cast<long>(ms) + 2000L;
  if (longWait) SetReceiveTimeout(fd_, limit);
  gate::Record answer{};
  const bool ok = Send({gate::kLock, 0, 0, ms}) && Receive(gate::kLockResult, answer);
  if (!ok) {
    Broken();
    return BusLockWait::kFailed;
  }
  // Only needed on success, since Broken closes the socket and Open sets the limit on a new one.
  if (longWait) SetReceiveTimeout(fd_, kAnswerSeconds * 1000L);
  switch (answer.value) {
    case gate::kLockObtained: return BusLockWait::kObtained;
    case gate::kLockAbandoned: return BusLockWait::kAbandoned;
    case gate::kLockTimeout: return BusLockWait::kTimeout;
    default: return BusLockWait::kFailed;
  }
}

void GatePortBus::Unlock() {
  std::lock_guard<std::mutex> guard(mutex_);
  // Sent behind any posted writes, so those reach the gate while the lock is still held.
  if (fd_ >= 0 && !Send({gate::kUnlock, 0, 0, 0})) Broken();
}

std::unique_ptr<BusLock> GatePortBus::OpenBusLock() {
  // Each call gives a separate lock object with its own depth count, all on this one connection.
  return std::make_unique<GateBusLock>(shared_from_this());
}

}  // namespace win
