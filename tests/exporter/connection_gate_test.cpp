// The gate in front of the exporter's HTTP server, in one process: a
// listening socket of the test's own hands its connections to the gate, and
// the gate's serve function stands for the HTTP library.
#include "exporter/connection_gate.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/exporter/loopback_tcp.h"

namespace {

using exporter::ArrivedRequest;
using exporter::ConnectionGate;
using exporter::GateLimits;
using namespace std::chrono_literals;

constexpr const char kRequest[] = "GET / HTTP/1.1\r\nHost: gate\r\n\r\n";

int Listen(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

// A connection to port from the loopback address 127.0.0.last.
int ConnectFromLast(int last, int port) { return ConnectFrom(0x7f000000u | static_cast<std::uint32_t>(last), port); }

// True when the gate closed the connection (end of stream) within limit.
bool ClosedWithin(int fd, std::chrono::seconds limit) {
  timeval t{static_cast<time_t>(limit.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
  char byte;
  return ::recv(fd, &byte, 1, 0) == 0;
}

// True when the connection is still open: nothing to read, no end of stream.
bool StillOpen(int fd) {
  char byte;
  const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

class GateTest : public ::testing::Test {
 protected:
  void Start(GateLimits limits) {
    listener_ = Listen(port_);
    ASSERT_GE(listener_, 0);
    gate_ = std::make_unique<ConnectionGate>(limits, [this](ArrivedRequest& r) { Serve(r); });
    acceptor_ = std::thread([this] {
      for (int fd; (fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) gate_->Admit(fd);
    });
  }
  void TearDown() override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      released_ = true;
    }
    changed_.notify_all();
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    gate_.reset();
    if (listener_ >= 0) ::close(listener_);
    for (const int fd : clients_) ::close(fd);
  }
  // 127.0.0.2 plays a client that never reads its answer: its requests hold
  // their worker until the test ends. Everyone else is answered at once.
  void Serve(ArrivedRequest& r) {
    std::unique_lock<std::mutex> guard(lock_);
    served_.push_back(r.source);
    changed_.notify_all();
    if (r.source == "127.0.0.2") changed_.wait(guard, [this] { return released_; });
  }
  bool WaitServed(const std::string& source, std::size_t count, std::chrono::seconds limit) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, limit, [&] {
      return static_cast<std::size_t>(std::count(served_.begin(), served_.end(), source)) >= count;
    });
  }
  int Client(int last) {
    const int fd = ConnectFromLast(last, port_);
    if (fd >= 0) clients_.push_back(fd);
    return fd;
  }

  int listener_ = -1;
  int port_ = 0;
  std::unique_ptr<ConnectionGate> gate_;
  std::thread acceptor_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> served_;
  bool released_ = false;
  std::vector<int> clients_;
};

// One source that does not read its answers holds one worker: another
// source's request is served beside its stuck ones.
TEST_F(GateTest, ASourceThatDoesNotReadHoldsOneWorker) {
  GateLimits limits;
  limits.workers = 2;
  Start(limits);
  for (int i = 0; i < 3; ++i) {
    const int fd = Client(2);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof kRequest - 1));
  }
  ASSERT_TRUE(WaitServed("127.0.0.2", 1, 20s));
  const int scrape = Client(1);
  ASSERT_GE(scrape, 0);
  ::send(scrape, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
  EXPECT_TRUE(WaitServed("127.0.0.1", 1, 20s));
  std::lock_guard<std::mutex> guard(lock_);
  EXPECT_EQ(std::count(served_.begin(), served_.end(), "127.0.0.2"), 1) << "its others wait their turn";
}

// A connection whose head does not come in time is closed; one whose head
// comes is served.
TEST_F(GateTest, AHeadThatDoesNotComeInTimeIsClosed) {
  GateLimits limits;
  limits.headTimeout = 300ms;
  Start(limits);
  const int idle = Client(3);
  const int slow = Client(4);
  ASSERT_GE(idle, 0);
  ASSERT_GE(slow, 0);
  ::send(slow, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);  // never the empty line
  EXPECT_TRUE(ClosedWithin(idle, 20s));
  EXPECT_TRUE(ClosedWithin(slow, 20s));
  const int quick = Client(5);
  ::send(quick, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
  EXPECT_TRUE(WaitServed("127.0.0.5", 1, 20s));
}

// A source holds perSource connections; a further one is closed at once,
// and the others stay.
TEST_F(GateTest, ASourceBeyondItsShareIsClosed) {
  GateLimits limits;
  limits.perSource = 2;
  Start(limits);
  const int first = Client(6);
  const int second = Client(6);
  const int third = Client(6);
  ASSERT_GE(third, 0);
  EXPECT_TRUE(ClosedWithin(third, 20s));
  EXPECT_TRUE(StillOpen(first));
  EXPECT_TRUE(StillOpen(second));
  const int other = Client(7);  // another source is let in
  ::send(other, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
  EXPECT_TRUE(WaitServed("127.0.0.7", 1, 20s));
}

// When maxWaiting connections wait for their heads, the one that has waited
// longest makes room for a newcomer.
TEST_F(GateTest, TheLongestWaitingMakesRoomWhenFull) {
  GateLimits limits;
  limits.maxWaiting = 2;
  Start(limits);
  const int oldest = Client(8);
  ASSERT_GE(oldest, 0);
  // Accepted and admitted in the order of their connects.
  const int younger = Client(9);
  const int newcomer = Client(10);
  ASSERT_GE(newcomer, 0);
  EXPECT_TRUE(ClosedWithin(oldest, 20s));
  EXPECT_TRUE(StillOpen(younger));
  ::send(newcomer, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
  EXPECT_TRUE(WaitServed("127.0.0.10", 1, 20s));
}

}  // namespace
