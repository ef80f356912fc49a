#include "bench/raw_get_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr char kGetCode = 1;
constexpr int kLmDataSize = 104;
// How long a client that timed out still waits for the reply, to tell a late
// reply from a lost request.
constexpr int kLateGraceMs = 5000;

sockaddr_in Loopback(unsigned short port) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  return to;
}

}  // namespace

RawGetClient::~RawGetClient() {
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<RawGetClient> RawGetClient::Open(unsigned short port, unsigned timeoutMs,
                                                 std::string& error) {
  std::unique_ptr<RawGetClient> client(new RawGetClient(port, timeoutMs));
  if (!client->Reopen(error)) return nullptr;
  return client;
}

bool RawGetClient::Reopen(std::string& error) {
  if (fd_ >= 0) close(fd_);
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd_ < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // Whole seconds and the rest in microseconds: 1500 ms becomes 1 s and 500000 us.
  timeval limit{static_cast<time_t>(timeoutMs_ / 1000),
                static_cast<suseconds_t>((timeoutMs_ % 1000) * 1000)};
  const sockaddr_in to = Loopback(port_);
  if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
      connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    error = std::string("socket set-up: ") + std::strerror(errno);
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool RawGetClient::Get() {
  if (fd_ < 0) return false;
  char reply[kLmDataSize + 1];
  // A connected socket: the kernel drops datagrams from anyone but the server.
  if (send(fd_, &kGetCode, 1, 0) != 1) return false;
  const ssize_t n = recv(fd_, reply, sizeof reply, 0);
  if (n == kLmDataSize) return true;
  if (n >= 0) {
    ++wrongSize_;
    return false;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    // Timed out: a reply that comes within the grace period is late, not
    // lost; either way none is left to be taken for the next request.
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, kLateGraceMs) > 0 && recv(fd_, reply, sizeof reply, MSG_DONTWAIT) == kLmDataSize) ++late_;
  }
  std::string ignored;
  Reopen(ignored);
  return false;
}

unsigned short FindFreeUdpPort() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return 0;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  // Port 0 lets the kernel choose; getsockname then reads back its choice. The port is free again
  // after close, so another process may take it before the caller does.
  any.sin_port = 0;
  unsigned short port = 0;
  socklen_t len = sizeof any;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&any), &len) == 0) {
    port = ntohs(any.sin_port);
  }
  close(fd);
  return port;
}
