// A fake monitor for the plug-in tests: a loopback UDP port whose answers
// each test scripts, served on a thread of its own.
#pragma once

#include <functional>
#include <thread>

#include "tests/net/udp_peer.h"

class FakeMonitor {
 public:
  // Called for every request; answer through the peer (or not at all).
  using Handler = std::function<void(UdpPeer& self, const Datagram& request)>;

  explicit FakeMonitor(Handler handler) : handler_(std::move(handler)) {}
  ~FakeMonitor() { Stop(); }

  std::uint16_t Port() const { return peer_.Port(); }
  UdpPeer& Peer() { return peer_; }

  // Serves requests until Stop().
  void Serve() {
    thread_ = std::thread([this] {
      while (!stop_) {
        auto request = peer_.Receive(20);
        if (request) {
          ++requests_;
          handler_(peer_, *request);
        }
      }
    });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Requests() const { return requests_; }

 private:
  UdpPeer peer_;
  Handler handler_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
};

// A reply of n bytes, each the given value.
inline Bytes Filled(std::size_t n, std::uint8_t value) { return Bytes(n, value); }
