// A bare client of quengate for the tests: connect, send records or any
// bytes, read answers with a time limit. No retries, no checks: the tests
// decide what a reply means.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/ports/gate_protocol.h"

namespace testing_support {

class RawGateClient {
 public:
  explicit RawGateClient(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address;
    connected_ = fd_ >= 0 && gate::SocketAddress(path, address) &&
                 ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawGateClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawGateClient(const RawGateClient&) = delete;
  RawGateClient& operator=(const RawGateClient&) = delete;

  bool Connected() const { return connected_; }
  int Fd() const { return fd_; }

  bool SendBytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }
  bool Send(const gate::Record& record) { return SendBytes(&record, sizeof record); }

  // The hello and the whole welcome; the welcome's text, or nullopt.
  std::optional<std::string> Hello() {
    if (!Send({gate::kHello, 0, gate::kVersion, gate::kMagic})) return std::nullopt;
    const auto welcome = Read();
    if (!welcome || welcome->type != gate::kWelcome) return std::nullopt;
    std::string text(welcome->arg, '\0');
    if (!ReadBytes(text.data(), text.size())) return std::nullopt;
    return text;
  }

  // The next record, or nullopt when the gate closed or nothing came in time.
  std::optional<gate::Record> Read(int limitMs = 10000) {
    gate::Record record{};
    if (!ReadBytes(&record, sizeof record, limitMs)) return std::nullopt;
    return record;
  }

  // Whether the gate has closed the connection (end of stream or reset)
  // within the limit; answers that come first are skipped.
  bool ClosedByGate(int limitMs = 10000) {
    char buffer[4096];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, limitMs) <= 0) return false;
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return true;
    }
  }

 private:
  bool ReadBytes(void* data, std::size_t size, int limitMs = 10000) {
    auto* p = static_cast<char*>(data);
    while (size > 0) {
      pollfd poller{fd_, POLLIN, 0};
      if (::poll(&poller, 1, limitMs) <= 0) return false;
      const ssize_t n = ::recv(fd_, p, size, 0);
      if (n <= 0) return false;
      p += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace testing_support
