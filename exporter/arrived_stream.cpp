/*
 * Replays the bytes already received for a request, then reads on from its socket, and sends the
 * answer over the same socket. Socket calls never block; the waiting is done by poll in WaitFor.
 * All reads share the request's one deadline, while each wait to write gets a fresh time-out.
 */
#include "exporter/arrived_stream.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace exporter {

namespace {

using Clock = std::chrono::steady_clock;

void AddressAndPort(const sockaddr_storage& a, socklen_t length, std::string& ip, int& port) {
  char host[NI_MAXHOST] = {};
  char service[NI_MAXSERV] = {};
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&a), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host;
    port = std::atoi(service);
  }
}

}  // namespace

ArrivedStream::ArrivedStream(ArrivedRequest& request, std::chrono::milliseconds writeTimeout)
    : request_(request), writeTimeout_(writeTimeout) {}

bool ArrivedStream::WaitFor(short events, Clock::time_point until) const {
  for (;;) {
    // Rounded up, so that 0.4 ms left still polls for 1 ms instead of counting as expired.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{request_.fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left));
    // An error or hang-up also counts as ready; the recv or send that follows reports it.
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool ArrivedStream::is_readable() const {
  return consumed_ < request_.bytes.size() || WaitFor(POLLIN, request_.deadline);
}

bool ArrivedStream::is_writable() const { return WaitFor(POLLOUT, Clock::now() + writeTimeout_); }

ssize_t ArrivedStream::read(char* ptr, size_t size) {
  // May give less than asked: with 10 bytes left and size 100 it returns 10 without waiting on the
  // socket.
  if (consumed_ < request_.bytes.size()) {
    const std::size_t n = std::min(size, request_.bytes.size() - consumed_);
    std::memcpy(ptr, request_.bytes.data() + consumed_, n);
    consumed_ += n;
    return static_cast<ssize_t>(n);
  }
  for (;;) {
    if (!WaitFor(POLLIN, request_.deadline)) return -1;
    const ssize_t n = ::recv(request_.fd, ptr, size, MSG_DONTWAIT);
    // 0 means the peer has ended its side.
    if (n >= 0) return n;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
  }
}

ssize_t ArrivedStream::write(const char* ptr, size_t size) {
  for (;;) {
    // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE, which by default ends the
    // process.
    const ssize_t n = ::send(request_.fd, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
    // Bounds one stall, not the whole answer.
    if (!is_writable()) return -1;
  }
}

void ArrivedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  AddressAndPort(request_.peer, sizeof request_.peer, ip, port);
}

void ArrivedStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage local{};
  socklen_t length = sizeof local;
  if (::getsockname(request_.fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
    AddressAndPort(local, length, ip, port);
  }
}

}  // namespace exporter
