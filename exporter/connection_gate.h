// The door in front of the exporter's HTTP server: every accepted connection
// waits here, on one thread that watches them all, until its request head
// (the request line and the headers) has arrived; only then does a worker
// take it. A connection that sends nothing, or its head too slowly, costs a
// descriptor and a few bytes, never a worker, so a scrape is never queued
// behind idle or slow connections. Bounds: the head must arrive within a
// short time of the accept; one source (address) holds a bounded number of
// connections at once, more are closed at their accept; and when too many
// connections wait in all, the one that has waited longest is closed for
// the newcomer.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace exporter {

struct GateLimits {
  std::chrono::milliseconds headTimeout{5000};  // from the accept to the end of the head
  std::size_t perSource = 32;    // connections of one address, waiting or served
  std::size_t maxWaiting = 8192;  // connections whose head has not arrived
  std::size_t maxHead = 16384;    // bytes read before a worker takes over in any case
  unsigned workers = 4;
  // Connections of one source that workers serve at once; the source's
  // others wait their turn, so that a client that does not read its answers
  // holds one worker, not all of them.
  std::size_t servedPerSource = 1;
};

// A connection whose head has arrived: the bytes read so far (the head and
// maybe more) and the time by which the rest of the request must be in.
struct ArrivedRequest {
  int fd = -1;
  std::string bytes;
  sockaddr_storage peer{};
  std::string source;  // SourceOf(peer)
  std::chrono::steady_clock::time_point deadline;
};

class ConnectionGate {
 public:
  // serve runs on a worker for each connection whose head arrived; the gate
  // closes the descriptor when it returns.
  using Serve = std::function<void(ArrivedRequest&)>;
  ConnectionGate(GateLimits limits, Serve serve);
  ~ConnectionGate();  // Stop()
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // Takes over an accepted connection (from the accepting thread).
  void Admit(int fd);
  // Closes every waiting connection, cuts the ones being served short and
  // joins the threads. Idempotent.
  void Stop();

 private:
  struct Waiting {
    unsigned long long serial;
    ArrivedRequest request;
  };
  void Watch();
  void Work();
  void Enter(int fd);
  void Read(int fd);
  void Close(int fd);           // a waiting connection, on the gate's thread
  void Release(const std::string& source);
  void Expire(std::chrono::steady_clock::time_point now);
  int NextWaitMs(std::chrono::steady_clock::time_point now);

  const GateLimits limits_;
  const Serve serve_;
  int epoll_ = -1;
  int wake_ = -1;  // eventfd: admitted connections or a stop

  std::mutex lock_;  // everything below it
  std::condition_variable arrived_;
  bool stopping_ = false;
  std::vector<int> admitted_;
  std::deque<ArrivedRequest> ready_;
  std::map<std::string, std::size_t> perSource_;
  std::map<std::string, std::size_t> servedPerSource_;
  std::vector<int> serving_;

  // The gate's thread alone.
  std::unordered_map<int, Waiting> waiting_;
  std::deque<std::pair<unsigned long long, int>> order_;  // (serial, fd), oldest first
  unsigned long long serial_ = 0;

  std::thread watcher_;
  std::vector<std::thread> workers_;
};

// The address part of a peer, as the per-source count keys it.
std::string SourceOf(const sockaddr_storage& peer);

}  // namespace exporter
