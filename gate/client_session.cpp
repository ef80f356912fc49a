#include "gate/client_session.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <bitset>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "gate/gate_log.h"
#include "gate/request_stream.h"

namespace gate {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kHelloSeconds = 5;
// A client whose answers have not left for this long has stopped reading.
constexpr int kSendSeconds = 2;
constexpr std::size_t kReceiveBuffer = 4096;
constexpr std::size_t kMaxPendingAnswers = 64 * 1024;

void SetTimeout(int fd, int option, int seconds) {
  struct timeval tv {seconds, 0};
  setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

class Session {
 public:
  Session(int fd, std::uint64_t serial, const PeerCredentials& peer, GateContext& context)
      : fd_(fd), serial_(serial), who_(DescribePeer(peer)), context_(context) {}

  void Run() {
    SetTimeout(fd_, SO_RCVTIMEO, kHelloSeconds);
    SetTimeout(fd_, SO_SNDTIMEO, kSendSeconds);
    std::vector<std::uint8_t> input;
    std::uint8_t buffer[kReceiveBuffer];
    for (;;) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          Log("client %llu (%s): no hello within %d s; closed", Serial(), who_.c_str(),
              kHelloSeconds);
        }
        break;
      }
      input.insert(input.end(), buffer, buffer + n);
      if (!Handle(input) || !Flush()) break;
    }
    context_.lock.Abandon(serial_);
    // The client sees the end now; the descriptor is closed when the
    // session's thread is joined.
    shutdown(fd_, SHUT_RDWR);
  }

 private:
  unsigned long long Serial() const { return serial_; }

  // Runs every complete record of input and keeps the incomplete rest.
  bool Handle(std::vector<std::uint8_t>& input) {
    std::unique_lock<std::mutex> batch(context_.batch);
    batch_ = &batch;
    std::size_t offset = 0;
    Request request;
    std::string why;
    for (;;) {
      const Parse result = stream_.Next(input.data(), input.size(), offset, request, why);
      if (result == Parse::kIncomplete) break;
      if (result == Parse::kMalformed) {
        Log("client %llu (%s): %s; closed", Serial(), who_.c_str(), why.c_str());
        return false;
      }
      if (!Do(request)) return false;
      if (out_.size() >= kMaxPendingAnswers && !FlushOutsideTheBatch()) return false;
    }
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }

  bool Do(const Request& r) {
    switch (r.type) {
      case kHello: {
        SetTimeout(fd_, SO_RCVTIMEO, 0);  // idle clients (a monitor between cycles) stay
        const std::string text = context_.allow.WelcomeText(context_.configPath);
        Answer(Record{kWelcome, 0, kVersion, static_cast<std::uint32_t>(text.size())});
        out_.insert(out_.end(), text.begin(), text.end());
        return true;
      }
      case kRead:
        KeepPause();
        Read(r.port, Runs(r));
        return true;
      case kWrite:
        KeepPause();
        if (Runs(r) && Allowed(r.port, true)) context_.bus.WriteByte(r.port, r.value);
        return true;
      case kReadIf:
        KeepPause();
        skipped_ = (Read(r.port, true) & r.value) != 0 ? 0 : r.guards;
        return true;
      case kPause:
        notBefore_ = Clock::now() + std::chrono::milliseconds(r.waitMs);
        return true;
      case kLock: {
        // The client may wait on earlier answers, and the holder must reach
        // the bus while this one waits.
        if (!FlushOutsideTheBatch()) return false;
        batch_->unlock();
        const LockResult result = context_.lock.Acquire(serial_, r.waitMs, fd_);
        batch_->lock();
        Answer(Record{kLockResult, result, 0, 0});
        return true;
      }
      case kUnlock:
        context_.lock.Release(serial_);
        return true;
      default:
        return false;
    }
  }

  // The records after a pause reach the bus no earlier than it says after
  // those before it. Other clients' batches run meanwhile.
  void KeepPause() {
    if (Clock::now() >= notBefore_) return;
    batch_->unlock();
    std::this_thread::sleep_until(notBefore_);
    batch_->lock();
  }

  // Answers the port's value, or 0xFF (what an empty ISA port reads) when
  // it is not served or the read does not run.
  std::uint8_t Read(std::uint16_t port, bool runs) {
    std::uint8_t value = 0xFF;
    if (runs && Allowed(port, false)) value = context_.bus.ReadByte(port);
    Answer(Record{kValue, value, port, 0});
    return value;
  }

  // False for a guarded request whose guard did not match. The parser has
  // checked that exactly the guarded number of reads and writes follow.
  bool Runs(const Request& r) {
    if (!r.guarded || skipped_ == 0) return true;
    --skipped_;
    return false;
  }

  // Whether the port is served; the first refusal of each port is logged and
  // announced to the client.
  bool Allowed(std::uint16_t port, bool write) {
    const PortState state = context_.allow.State(port);
    if (state == PortState::kServed) return true;
    if (!refused_[port]) {
      refused_[port] = true;
      const bool driver = state == PortState::kHeldByDriver;
      Log("client %llu (%s): %s of port 0x%x refused: %s%s", Serial(), who_.c_str(),
          write ? "write" : "read", port,
          driver ? "a kernel driver holds it" : "outside the allow-list of ",
          driver ? "" : context_.configPath.c_str());
      const NoticeKind kind = driver ? (write ? kWriteHeldByDriver : kReadHeldByDriver)
                                     : (write ? kWriteOutsideAllowList : kReadOutsideAllowList);
      Answer(Record{kNotice, kind, port, 0});
    }
    return false;
  }

  void Answer(const Record& record) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    out_.insert(out_.end(), bytes, bytes + kRecordSize);
  }

  // A client that is slow to read holds up no other client's batch.
  bool FlushOutsideTheBatch() {
    batch_->unlock();
    const bool sent = Flush();
    batch_->lock();
    return sent;
  }

  bool Flush() {
    std::size_t done = 0;
    while (done < out_.size()) {
      const ssize_t n = send(fd_, out_.data() + done, out_.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          Log("client %llu (%s): stopped reading its answers; dropped", Serial(), who_.c_str());
        }
        return false;
      }
    }
    out_.clear();
    return true;
  }

  int fd_;
  std::uint64_t serial_;
  std::string who_;
  GateContext& context_;
  std::unique_lock<std::mutex>* batch_ = nullptr;  // the running batch's, in Handle
  RequestStream stream_;
  std::uint32_t skipped_ = 0;  // guarded requests still to skip
  Clock::time_point notBefore_{};  // of the next bus record, after a pause
  std::vector<std::uint8_t> out_;
  std::bitset<0x10000> refused_;
};

}  // namespace

void RunClientSession(int fd, std::uint64_t serial, const PeerCredentials& peer,
                      GateContext& context) {
  // On the heap: the refusal set alone is 8 KB.
  auto session = std::make_unique<Session>(fd, serial, peer, context);
  session->Run();
}

}  // namespace gate
