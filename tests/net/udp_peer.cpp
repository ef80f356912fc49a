/*
 * Wraps one bound IPv4 UDP socket, which the destructor closes. The constructor binds it and
 * learns its port, SendTo() addresses each datagram separately, and Receive() polls before it
 * reads, so a lost reply costs a timeout and not a hang.
 */
#include "tests/net/udp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

UdpPeer::UdpPeer(std::uint16_t port, std::uint32_t hostAddr) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(hostAddr);
  socklen_t len = sizeof a;
  // With port 0 the kernel picks the port, so getsockname overwrites the address to reveal it. If
  // either call fails, fd_ goes back to -1 and Ok() is false.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  port_ = ntohs(a.sin_port);
}

UdpPeer::~UdpPeer() {
  if (fd_ >= 0) ::close(fd_);
}

bool UdpPeer::SendTo(std::uint16_t port, const Bytes& bytes, std::uint32_t hostAddr) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(hostAddr);
  const ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // An empty datagram counts as sent: sendto returns 0, which equals the size.
  return n == static_cast<ssize_t>(bytes.size());
}

std::optional<Datagram> UdpPeer::Receive(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) != 1) return std::nullopt;
  Datagram d;
  // Larger than any UDP payload over IPv4 (65507 bytes), so nothing is cut off.
  d.bytes.resize(65536);
  sockaddr_in from{};
  socklen_t len = sizeof from;
  const ssize_t n = ::recvfrom(fd_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
  if (n < 0) return std::nullopt;
  // A zero-length datagram gives a Datagram with empty bytes, distinct from the nullopt of a
  // timeout.
  d.bytes.resize(static_cast<std::size_t>(n));
  d.fromPort = ntohs(from.sin_port);
  d.fromAddr = from.sin_addr.s_addr;
  return d;
}

