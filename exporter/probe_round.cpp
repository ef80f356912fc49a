#include "exporter/probe_round.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace exporter {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::uint32_t kCancelTag = 0xFFFFFFFFu;
// Requests go out in bursts of this many, with the replies that have come
// read in between, so that the replies never pile up in a receive buffer.
constexpr std::size_t kBurst = 64;
// Asked of the kernel for each socket (it grants at most net.core.rmem_max).
constexpr int kReceiveBuffer = 4 << 20;
// One more byte than the longest record, so that a longer datagram is seen
// as longer (MSG_TRUNC gives its true length in any case).
constexpr std::size_t kRoom = sizeof(LMDATA) + 1;
// Datagrams taken by one recvmmsg.
constexpr unsigned kBatch = 64;

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

unsigned long long SourceKey(std::size_t socket, const sockaddr_in& a) {
  return (static_cast<unsigned long long>(socket) << 48) |
         (static_cast<unsigned long long>(ntohl(a.sin_addr.s_addr)) << 16) | ntohs(a.sin_port);
}

}  // namespace

ProbeRound::ProbeRound(std::vector<TargetReading>& readings, const std::vector<std::optional<sockaddr_in>>& addresses,
                       unsigned timeoutMs, int cancelFd, std::vector<int>& held)
    : readings_(readings),
      addresses_(addresses),
      timeoutNs_(static_cast<long long>(timeoutMs) * 1000000LL),
      cancelFd_(cancelFd),
      held_(held),
      phase_(addresses.size(), Phase::kIdle),
      sameSource_(addresses.size(), kNone) {}

ProbeRound::~ProbeRound() {
  // A round that made no socket leaves the last round's held.
  if (!sockets_.empty()) {
    for (const int s : held_) ::close(s);
    held_ = std::move(sockets_);
  }
  if (epoll_ >= 0) ::close(epoll_);
}

bool ProbeRound::Open() {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) return false;
  if (cancelFd_ >= 0) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = kCancelTag;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, cancelFd_, &ev) != 0) return false;
  }
  const std::size_t count = (addresses_.size() + kTargetsPerSocket - 1) / kTargetsPerSocket;
  for (std::size_t i = 0; i < count; ++i) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockets_.push_back(s);
    // Bound now, while the last round's ports are still held, not at the
    // first send.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return false;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = static_cast<std::uint32_t>(i);
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, s, &ev) != 0) return false;
  }
  // Targets by source, those of one socket and source chained in list order.
  for (std::size_t i = 0; i < addresses_.size(); ++i) {
    if (addresses_[i]) bySource_.emplace_back(SourceKey(i / kTargetsPerSocket, *addresses_[i]), i);
  }
  std::stable_sort(bySource_.begin(), bySource_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<unsigned long long, std::size_t>> firsts;
  for (std::size_t k = 0; k < bySource_.size(); ++k) {
    if (k + 1 < bySource_.size() && bySource_[k + 1].first == bySource_[k].first) {
      sameSource_[bySource_[k].second] = bySource_[k + 1].second;
    }
    if (k == 0 || bySource_[k - 1].first != bySource_[k].first) firsts.push_back(bySource_[k]);
  }
  bySource_ = std::move(firsts);
  return true;
}

// A request that cannot be sent (no route, a refused address) settles its
// target at once: no reply can come.
bool ProbeRound::Send(std::size_t target, LmCommand code) {
  const int s = sockets_[target / kTargetsPerSocket];
  const char byte = static_cast<char>(code);
  const sockaddr_in& to = *addresses_[target];
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (::sendto(s, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 1) return true;
    if (errno != EAGAIN && errno != ENOBUFS && errno != EINTR) break;
    pollfd p{s, POLLOUT, 0};
    ::poll(&p, 1, 10);  // the send buffer is full: it drains in microseconds
  }
  Settle(target);
  return false;
}

void ProbeRound::Settle(std::size_t target) {
  if (phase_[target] == Phase::kDone) return;
  phase_[target] = Phase::kDone;
  --open_;
}

void ProbeRound::Take(std::size_t socket, const sockaddr_in& from, const unsigned char* bytes, std::size_t size) {
  if (from.sin_family != AF_INET) return;
  const unsigned long long key = SourceKey(socket, from);
  const auto found = std::lower_bound(bySource_.begin(), bySource_.end(), key,
                                      [](const auto& entry, unsigned long long k) { return entry.first < k; });
  if (found == bySource_.end() || found->first != key) return;  // a stranger's datagram
  for (std::size_t t = found->second; t != kNone; t = sameSource_[t]) {
    TargetReading& r = readings_[t];
    if (phase_[t] == Phase::kTest && size == sizeof(LMSTATUS)) {
      std::memcpy(&r.status, bytes, size);
      phase_[t] = Phase::kGet;
      if (Send(t, LmCommand::Get)) gets_.push_back({t, NowNs() + timeoutNs_});
      return;
    }
    if (phase_[t] == Phase::kGet && size == sizeof(LMDATA)) {
      std::memcpy(&r.data, bytes, size);
      r.up = true;
      Settle(t);
      return;
    }
  }
  // A record of the wrong size, or one that nobody at that source waits
  // for: dropped, the wait goes on.
}

bool ProbeRound::Receive(int waitMs) {
  epoll_event events[32];
  const int n = ::epoll_wait(epoll_, events, 32, waitMs);
  for (int e = 0; e < n; ++e) {
    const std::uint32_t tag = events[e].data.u32;
    if (tag == kCancelTag) return false;
    const int s = sockets_[tag];
    unsigned char buffers[kBatch][kRoom];
    sockaddr_in sources[kBatch];
    iovec vectors[kBatch];
    mmsghdr messages[kBatch];
    for (;;) {
      for (unsigned k = 0; k < kBatch; ++k) {
        vectors[k] = {buffers[k], kRoom};
        messages[k] = {};
        messages[k].msg_hdr.msg_name = &sources[k];
        messages[k].msg_hdr.msg_namelen = sizeof sources[k];
        messages[k].msg_hdr.msg_iov = &vectors[k];
        messages[k].msg_hdr.msg_iovlen = 1;
      }
      const int got = ::recvmmsg(s, messages, kBatch, MSG_DONTWAIT | MSG_TRUNC, nullptr);
      if (got <= 0) break;
      for (int k = 0; k < got; ++k) {
        // msg_len is the datagram's true length under MSG_TRUNC; a longer
        // one than the room is of no record's size anyway.
        const std::size_t size = messages[k].msg_len;
        if (messages[k].msg_hdr.msg_namelen != sizeof(sockaddr_in) || size > kRoom) continue;
        Take(tag, sources[k], buffers[k], size);
      }
      if (static_cast<unsigned>(got) < kBatch) break;
    }
  }
  return true;
}

void ProbeRound::Expire(long long nowNs) {
  const auto expire = [this, nowNs](std::vector<Pending>& queue, std::size_t& done, Phase phase) {
    while (done < queue.size() && queue[done].deadlineNs <= nowNs) {
      const std::size_t t = queue[done++].target;
      if (phase_[t] == phase) Settle(t);
    }
  };
  expire(tests_, testsDone_, Phase::kTest);
  expire(gets_, getsDone_, Phase::kGet);
}

long long ProbeRound::NextDeadline() {
  const auto first = [this](std::vector<Pending>& queue, std::size_t& done, Phase phase) {
    while (done < queue.size() && phase_[queue[done].target] != phase) ++done;
    return done < queue.size() ? queue[done].deadlineNs : -1;
  };
  const long long a = first(tests_, testsDone_, Phase::kTest);
  const long long b = first(gets_, getsDone_, Phase::kGet);
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

void ProbeRound::Run() {
  if (!(Open() && Ask())) {
    for (TargetReading& r : readings_) r.up = false;
  }
}

bool ProbeRound::Ask() {
  for (std::size_t i = 0; i < addresses_.size(); ++i) {
    if (addresses_[i]) {
      ++open_;
    } else {
      phase_[i] = Phase::kDone;
    }
  }
  tests_.reserve(open_);
  std::size_t sent = 0;
  for (std::size_t i = 0; i < addresses_.size(); ++i) {
    if (phase_[i] != Phase::kIdle) continue;
    phase_[i] = Phase::kTest;
    if (Send(i, LmCommand::Test)) tests_.push_back({i, NowNs() + timeoutNs_});
    if (++sent % kBurst == 0 && !Receive(0)) return false;
  }
  while (open_ > 0) {
    const long long now = NowNs();
    Expire(now);
    const long long next = NextDeadline();
    if (open_ == 0 || next < 0) break;
    // Rounded up: waking before the deadline would only wait again.
    const int waitMs = static_cast<int>(std::max(0LL, (next - now + 999999) / 1000000));
    if (!Receive(waitMs)) return false;
  }
  return true;
}

}  // namespace exporter
