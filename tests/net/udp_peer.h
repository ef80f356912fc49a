// UdpPeer: a plain POSIX UDP endpoint on 127.0.0.1 for the tests, playing a
// client of the monitor's server or a fake monitor for the plug-in. Neutral
// types only, so that it sits beside the Windows Sockets headers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Loopback addresses in host order: 127.0.0.1 and two more sources (or
// listening addresses) on this host.
inline constexpr std::uint32_t kLoopback = 0x7f000001u;
inline constexpr std::uint32_t kSecondLoopback = 0x7f000002u;
inline constexpr std::uint32_t kThirdLoopback = 0x7f000003u;

struct Datagram {
  Bytes bytes;
  std::uint16_t fromPort = 0;  // host order
  std::uint32_t fromAddr = 0;  // network order
};

class UdpPeer {
 public:
  // Binds 127.0.0.1:port (0: any free port), or another loopback address
  // given in host order (127.0.0.2: a second source on this host). Check Ok().
  explicit UdpPeer(std::uint16_t port = 0, std::uint32_t hostAddr = kLoopback);
  ~UdpPeer();
  UdpPeer(const UdpPeer&) = delete;
  UdpPeer& operator=(const UdpPeer&) = delete;

  bool Ok() const { return fd_ >= 0; }
  std::uint16_t Port() const { return port_; }
  // To 127.0.0.1, or to another loopback address given in host order.
  bool SendTo(std::uint16_t port, const Bytes& bytes, std::uint32_t hostAddr = kLoopback);
  // The next datagram within timeoutMs, or nothing.
  std::optional<Datagram> Receive(int timeoutMs);

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};
