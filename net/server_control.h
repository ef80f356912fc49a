// ServerControl: what the thread that runs the status server and the thread
// that stops it share: the stop request, the socket it wakes, and the
// server's own counts of what it read and answered.
#pragma once

#include <atomic>
#include <mutex>

class UdpServerSocket;

class ServerControl {
 public:
  struct Counts {
    unsigned long long received = 0;  // datagrams read off the socket
    unsigned long long answered = 0;  // replies sent whole
    unsigned long long unsent = 0;    // replies the socket refused
    unsigned long long refused = 0;   // requests the access policy dropped
  };

  // Asks the server to end: a receive that waits returns at once, and the
  // server leaves before it answers anything more. Safe from any thread, also
  // before the server has opened its socket or after it has ended.
  void RequestStop();
  bool StopRequested() const { return stop_.load(std::memory_order_acquire); }

  // For the server thread: the socket that RequestStop wakes, from its open
  // until just before its close.
  void Attach(UdpServerSocket& socket);
  void Detach();
  // The port of the attached socket (the kernel's choice for port 0), kept
  // after the detach; 0 before the first attach.
  unsigned short BoundPort() const { return boundPort_.load(std::memory_order_acquire); }

  void CountReceived(unsigned n) { received_.fetch_add(n, std::memory_order_relaxed); }
  void CountReplies(unsigned sent, unsigned failed);
  void CountRefused() { refused_.fetch_add(1, std::memory_order_relaxed); }
  Counts Read() const;

 private:
  std::mutex lock_;
  UdpServerSocket* socket_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<unsigned short> boundPort_{0};
  std::atomic<unsigned long long> received_{0};
  std::atomic<unsigned long long> answered_{0};
  std::atomic<unsigned long long> unsent_{0};
  std::atomic<unsigned long long> refused_{0};
};
