#include "exporter/connection_gate.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace exporter {

namespace {

using Clock = std::chrono::steady_clock;

// The head ends at the first empty line (a bare LF is taken as well, as the
// HTTP library's line reader takes it).
bool HeadComplete(const std::string& bytes) {
  return bytes.find("\r\n\r\n") != std::string::npos || bytes.find("\n\n") != std::string::npos;
}

}  // namespace

std::string SourceOf(const sockaddr_storage& peer) {
  char text[INET6_ADDRSTRLEN] = {};
  if (peer.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(peer);
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  } else if (peer.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(peer);
    if (IN6_IS_ADDR_V4MAPPED(&a.sin6_addr)) {
      ::inet_ntop(AF_INET, &a.sin6_addr.s6_addr[12], text, sizeof text);
    } else {
      ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    }
  }
  return text;
}

ConnectionGate::ConnectionGate(GateLimits limits, Serve serve)
    : limits_(limits),
      serve_(std::move(serve)),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = wake_;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
  watcher_ = std::thread([this] { Watch(); });
  for (unsigned i = 0; i < std::max(1u, limits_.workers); ++i) workers_.emplace_back([this] { Work(); });
}

ConnectionGate::~ConnectionGate() {
  Stop();
  ::close(wake_);
  ::close(epoll_);
}

void ConnectionGate::Admit(int fd) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!stopping_) {
      admitted_.push_back(fd);
      fd = -1;
    }
  }
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void ConnectionGate::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_ && !watcher_.joinable()) return;
    stopping_ = true;
    // A response being written to a client that does not read ends now.
    for (const int fd : serving_) ::shutdown(fd, SHUT_RDWR);
  }
  arrived_.notify_all();
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
  if (watcher_.joinable()) watcher_.join();
  for (std::thread& t : workers_) {
    if (t.joinable()) t.join();
  }
  std::lock_guard<std::mutex> guard(lock_);
  for (const ArrivedRequest& r : ready_) ::close(r.fd);
  ready_.clear();
}

void ConnectionGate::Release(const std::string& source) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto it = perSource_.find(source);
  if (it != perSource_.end() && --it->second == 0) perSource_.erase(it);
}

void ConnectionGate::Enter(int fd) {
  Waiting w;
  socklen_t length = sizeof w.request.peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&w.request.peer), &length) != 0) {
    ::close(fd);
    return;
  }
  w.request.source = SourceOf(w.request.peer);
  {
    std::lock_guard<std::mutex> guard(lock_);
    std::size_t& count = perSource_[w.request.source];
    if (count >= limits_.perSource) {
      ::close(fd);  // this source holds its share already
      return;
    }
    ++count;
  }
  // Full: the connection that has waited longest makes room.
  while (waiting_.size() >= limits_.maxWaiting && !order_.empty()) {
    const auto [serial, oldest] = order_.front();
    order_.pop_front();
    const auto it = waiting_.find(oldest);
    if (it != waiting_.end() && it->second.serial == serial) Close(oldest);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.fd = fd;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
    ::close(fd);
    Release(w.request.source);
    return;
  }
  w.serial = ++serial_;
  w.request.fd = fd;
  w.request.deadline = Clock::now() + limits_.headTimeout;
  order_.emplace_back(w.serial, fd);
  waiting_.emplace(fd, std::move(w));
}

void ConnectionGate::Close(int fd) {
  const auto it = waiting_.find(fd);
  if (it == waiting_.end()) return;
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  const std::string source = std::move(it->second.request.source);
  waiting_.erase(it);
  Release(source);
}

void ConnectionGate::Read(int fd) {
  const auto it = waiting_.find(fd);
  if (it == waiting_.end()) return;
  ArrivedRequest& r = it->second.request;
  char buffer[4096];
  bool ended = false;  // the peer sent all it will send (or the read failed)
  for (;;) {
    const std::size_t room = std::min(sizeof buffer, limits_.maxHead - std::min(limits_.maxHead, r.bytes.size()));
    if (room == 0) break;
    const ssize_t n = ::recv(fd, buffer, room, MSG_DONTWAIT);
    if (n > 0) {
      r.bytes.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n < 0 && errno == EINTR) continue;
    ended = true;
    break;
  }
  // Complete, or as long as a head may be: the HTTP library answers it (a
  // head that is too long gets its error status there). A client that shut
  // its side after a complete request still gets the answer.
  const bool handOver = HeadComplete(r.bytes) || r.bytes.size() >= limits_.maxHead;
  if (!handOver) {
    if (ended) Close(fd);  // gone before its request was complete
    return;
  }
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  {
    std::lock_guard<std::mutex> guard(lock_);
    ready_.push_back(std::move(r));
  }
  arrived_.notify_one();
  // The source's count stays taken until a worker is done with it.
  waiting_.erase(it);
}

void ConnectionGate::Expire(Clock::time_point now) {
  while (!order_.empty()) {
    const auto [serial, fd] = order_.front();
    const auto it = waiting_.find(fd);
    if (it != waiting_.end() && it->second.serial == serial) {
      if (it->second.request.deadline > now) return;
      Close(fd);  // its head did not arrive in time
    }
    order_.pop_front();
  }
}

int ConnectionGate::NextWaitMs(Clock::time_point now) {
  while (!order_.empty()) {
    const auto [serial, fd] = order_.front();
    const auto it = waiting_.find(fd);
    if (it != waiting_.end() && it->second.serial == serial) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(it->second.request.deadline - now).count();
      return static_cast<int>(std::max<long long>(0, left));
    }
    order_.pop_front();
  }
  return -1;
}

void ConnectionGate::Watch() {
  epoll_event events[256];
  for (;;) {
    const int n = ::epoll_wait(epoll_, events, 256, NextWaitMs(Clock::now()));
    for (int e = 0; e < n; ++e) {
      const int fd = events[e].data.fd;
      if (fd != wake_) {
        Read(fd);
        continue;
      }
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
      std::vector<int> admitted;
      bool stopping = false;
      {
        std::lock_guard<std::mutex> guard(lock_);
        admitted.swap(admitted_);
        stopping = stopping_;
      }
      if (stopping) {
        for (const int a : admitted) ::close(a);
        std::vector<int> open;
        for (const auto& [w, unused] : waiting_) open.push_back(w);
        for (const int w : open) Close(w);
        return;
      }
      for (const int a : admitted) Enter(a);
    }
    Expire(Clock::now());
  }
}

void ConnectionGate::Work() {
  for (;;) {
    ArrivedRequest request;
    {
      std::unique_lock<std::mutex> guard(lock_);
      // The oldest arrived request whose source is not served to its limit.
      auto next = ready_.end();
      arrived_.wait(guard, [this, &next] {
        next = std::find_if(ready_.begin(), ready_.end(), [this](const ArrivedRequest& r) {
          const auto served = servedPerSource_.find(r.source);
          return served == servedPerSource_.end() || served->second < limits_.servedPerSource;
        });
        return stopping_ || next != ready_.end();
      });
      if (stopping_) return;
      request = std::move(*next);
      ready_.erase(next);
      ++servedPerSource_[request.source];
      serving_.push_back(request.fd);
    }
    try {
      serve_(request);
    } catch (...) {
      // The connection is closed below; the gate goes on.
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      serving_.erase(std::find(serving_.begin(), serving_.end(), request.fd));
      const auto served = servedPerSource_.find(request.source);
      if (--served->second == 0) servedPerSource_.erase(served);
    }
    // A request of the same source may be waiting for this worker's turn.
    arrived_.notify_all();
    ::close(request.fd);
    Release(request.source);
  }
}

}  // namespace exporter
