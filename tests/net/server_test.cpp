// The server thread against a fake monitor, with plain UDP clients on loopback.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "net/access_policy.h"
#include "net/network_server.h"
#include "net/server_messages.h"
#include "net/server_thread.h"
#include "platform/sockets/winsock.h"
#include "tests/net/fake_server_host.h"
#include "tests/net/udp_peer.h"

namespace {

constexpr int kReplyWaitMs = 5000;  // generous: only a lost reply runs it out

// Waits (bounded) until the server's socket is bound and reads its port.
bool WaitBound(const NetworkServer& server, std::uint16_t& port) {
  for (int i = 0; i < 2000 && server.BoundPort() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  port = server.BoundPort();
  return port != 0;
}

MonitorState Running(int running, int highMonitor = 0) {
  MonitorState s;
  s.running = running;
  s.highMonitor = highMonitor;
  s.taskBar = 1;
  s.style = 2;
  return s;
}

// A server on a port of its own, answering once Start() returns true.
class StatusServerTest : public testing::Test {
 protected:
  // On port 0: the kernel picks a free port, read back once the socket is bound.
  void StartServer(const AccessPolicy& access = {}) {
    server_ = std::make_unique<NetworkServer>(host_, 0, access);
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(WaitBound(*server_, port_)) << "the server never bound its socket";
    answering_ = WaitAnswering(access.bindAddress != 0 ? access.bindAddress : kLoopback);
    ASSERT_TRUE(answering_) << "the server never answered";
  }
  // The server answers Test at address (host order) once its socket is bound.
  bool WaitAnswering(std::uint32_t address) {
    for (int i = 0; i < 200; ++i) {
      client_.SendTo(port_, {0}, address);
      if (client_.Receive(50)) return true;
      if (!host_.Messages().empty()) return false;  // the port was taken meanwhile
    }
    return false;
  }
  std::optional<Datagram> Ask(const Bytes& request) {
    if (!client_.SendTo(port_, request)) return std::nullopt;
    return client_.Receive(kReplyWaitMs);
  }
  LMSTATUS AskStatus(unsigned char code) {
    LMSTATUS s{};
    const auto reply = Ask({code});
    EXPECT_TRUE(reply.has_value());
    if (reply) {
      EXPECT_EQ(reply->bytes.size(), sizeof(LMSTATUS));
      std::memcpy(&s, reply->bytes.data(), std::min(reply->bytes.size(), sizeof s));
    }
    return s;
  }

  FakeServerHost host_;
  UdpPeer client_;
  std::uint16_t port_ = 0;
  std::unique_ptr<NetworkServer> server_;
  bool answering_ = false;
};

TEST_F(StatusServerTest, GetAnswersTheSnapshotUnchanged) {
  StartServer();
  auto reply = Ask({1});
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, Bytes(104, 0));  // before the first cycle: all zero

  LMDATA d{};
  std::memcpy(d.CPU, "45.5", 4);
  std::memcpy(d.Fan3, "4560", 4);
  host_.SetData(d);
  reply = Ask({1});
  ASSERT_TRUE(reply);
  ASSERT_EQ(reply->bytes.size(), sizeof d);
  EXPECT_EQ(0, std::memcmp(reply->bytes.data(), &d, sizeof d));
  EXPECT_TRUE(host_.Calls().empty());
}

TEST_F(StatusServerTest, CommandsActThenReportTheStateAfterThem) {
  host_.SetState(Running(1, 0));
  StartServer();
  struct Step {
    unsigned char code;
    int result, running, highMonitor;
  } steps[] = {
      {2, 0, 1, 0},  // Start while running: nothing to do
      {3, 0, 0, 0},  // Stop pauses
      {3, 0, 0, 0},  // Stop while paused: nothing to do
      {2, 0, 1, 0},  // Start resumes
      {5, 0, 1, 1},  // High
      {0, 0, 1, 1},  // Test shows HighMonitor 1
      {5, 0, 1, 1},  // High while high: nothing to do
      {4, 0, 1, 0},  // Low
      {0, 0, 1, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "code " << int(s.code));
    const LMSTATUS st = AskStatus(s.code);
    EXPECT_STREQ(st.Version, "1.50");
    EXPECT_EQ(st.Result, s.result);
    EXPECT_EQ(st.Running, s.running);
    EXPECT_EQ(st.HighMonitor, s.highMonitor);
    EXPECT_EQ(st.TaskBar, 1);
    EXPECT_EQ(st.Style, 2);
  }
  EXPECT_EQ(host_.Calls(), (std::vector<std::string>{"pause", "resume", "high", "low"}));
}

TEST_F(StatusServerTest, AFailedSwitchAnswersResult255) {
  host_.SetState(Running(1));
  host_.SetPauseWorks(false);
  StartServer();
  const LMSTATUS st = AskStatus(3);
  EXPECT_EQ(st.Result, 255);
  EXPECT_EQ(st.Running, 1);
}

TEST_F(StatusServerTest, NoRequestGetsNoReply) {
  StartServer();
  // Each junk datagram is followed by a Test: the first reply to arrive must
  // be the Test's, so the junk got none.
  const Bytes junk[] = {{6}, {128}, {255}, {}, {0, 0}, {1, 1}};
  for (const Bytes& j : junk) {
    SCOPED_TRACE(testing::Message() << "junk of " << j.size() << " bytes");
    ASSERT_TRUE(client_.SendTo(port_, j));
    const auto reply = Ask({0});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes.size(), sizeof(LMSTATUS));
    EXPECT_FALSE(client_.Receive(0));
  }
  EXPECT_TRUE(host_.Calls().empty());
}

TEST_F(StatusServerTest, RepliesGoToEachRequestsSourcePort) {
  StartServer();
  UdpPeer other;
  ASSERT_TRUE(other.Ok());
  ASSERT_TRUE(other.SendTo(port_, {1}));
  ASSERT_TRUE(client_.SendTo(port_, {0}));
  const auto a = other.Receive(kReplyWaitMs);
  const auto b = client_.Receive(kReplyWaitMs);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bytes.size(), sizeof(LMDATA));
  EXPECT_EQ(b->bytes.size(), sizeof(LMSTATUS));
  EXPECT_EQ(a->fromPort, port_);
}

TEST_F(StatusServerTest, ReplyComesFromTheAddressTheRequestWentTo) {
  StartServer();
  // The server listens on every local address; a client that asked
  // 127.0.0.2 accepts an answer from 127.0.0.2 only.
  ASSERT_TRUE(client_.SendTo(port_, {0}, 0x7f000002u));
  const auto reply = client_.Receive(kReplyWaitMs);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->fromAddr, win::htonl(0x7f000002u));
  EXPECT_EQ(reply->fromPort, port_);
  ASSERT_TRUE(client_.SendTo(port_, {0}));
  const auto again = client_.Receive(kReplyWaitMs);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->fromAddr, win::htonl(0x7f000001u));
}

TEST_F(StatusServerTest, StopWhileWaitingIsQuietAndClosesThePort) {
  StartServer();
  server_->Stop();
  EXPECT_FALSE(server_->Started());
  EXPECT_TRUE(host_.Messages().empty());
  EXPECT_EQ(host_.ExitRequests(), 0);
  EXPECT_FALSE(client_.Receive(0));  // nothing was sent at the stop
  UdpPeer rebound(port_);
  EXPECT_TRUE(rebound.Ok()) << "the server's port is free again";
  server_->Stop();  // idempotent
}

TEST_F(StatusServerTest, AQueueOfRequestsIsAnsweredWholeAndInOrder) {
  StartServer();
  // More than the reads between two checks of the stop, mixed with junk: the
  // server reads on while datagrams wait and answers each request once.
  constexpr int kRequests = 150;
  for (int i = 0; i < kRequests; ++i) {
    ASSERT_TRUE(client_.SendTo(port_, i % 3 == 2 ? Bytes{1, 1} : Bytes{static_cast<std::uint8_t>(i % 3)}));
  }
  int data = 0;
  int status = 0;
  for (int i = 0; i < kRequests; ++i) {
    if (i % 3 == 2) continue;
    const auto reply = client_.Receive(kReplyWaitMs);
    ASSERT_TRUE(reply) << "reply " << i;
    const std::size_t expected = i % 3 == 1 ? sizeof(LMDATA) : sizeof(LMSTATUS);
    EXPECT_EQ(reply->bytes.size(), expected) << "reply " << i;
    (expected == sizeof(LMDATA) ? data : status)++;
  }
  EXPECT_EQ(data, kRequests / 3);
  EXPECT_EQ(status, kRequests / 3);
  EXPECT_FALSE(client_.Receive(0));
}

TEST_F(StatusServerTest, StopUnderAFloodOfRequestsIsPromptAndQuiet) {
  StartServer();
  // The queue never empties while the flood runs: the stop must still be seen.
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    UdpPeer peer;
    while (flooding.load()) {
      for (int i = 0; i < 32; ++i) peer.SendTo(port_, {1});
    }
  });
  for (int i = 0; i < 2000 && host_.Messages().empty(); ++i) {
    if (Ask({0})) break;
  }
  server_->Stop();
  flooding = false;
  flood.join();
  EXPECT_FALSE(server_->Started());
  EXPECT_TRUE(host_.Messages().empty());
  EXPECT_EQ(host_.ExitRequests(), 0);
  UdpPeer rebound(port_);
  EXPECT_TRUE(rebound.Ok()) << "the server's port is free again";
}

AccessPolicy Access(const AccessPolicyTexts& texts) {
  std::vector<std::string> errors;
  const auto policy = ParseAccessPolicy(texts, errors);
  EXPECT_TRUE(policy) << (errors.empty() ? "" : errors[0]);
  return policy.value_or(AccessPolicy{});
}

TEST_F(StatusServerTest, ARefusedSourceGetsNoReplyAndChangesNothing) {
  host_.SetState(Running(1));
  StartServer(Access({"", "127.0.0.1", "*", "0"}));
  UdpPeer refused(0, kSecondLoopback);
  ASSERT_TRUE(refused.Ok());
  for (unsigned char code : {0, 1, 2, 3, 4, 5}) ASSERT_TRUE(refused.SendTo(port_, {code}));
  // Handled in arrival order: once the allowed source has its answer, the
  // refused requests have been dropped.
  EXPECT_EQ(AskStatus(0).Running, 1);
  EXPECT_FALSE(refused.Receive(200));
  EXPECT_TRUE(host_.Calls().empty());
  EXPECT_EQ(AskStatus(3).Running, 0) << "the allowed source controls";
}

TEST_F(StatusServerTest, ASourceThatMayReadButNotControlIsAnsweredOnlyForReads) {
  host_.SetState(Running(1));
  StartServer(Access({"", "*", "127.0.0.1", "0"}));
  UdpPeer reader(0, kSecondLoopback);
  for (unsigned char control : {3, 5, 2, 4}) {
    ASSERT_TRUE(reader.SendTo(port_, {control}));
    ASSERT_TRUE(reader.SendTo(port_, {0}));
    const auto reply = reader.Receive(kReplyWaitMs);
    ASSERT_TRUE(reply) << "Test is a read";
    ASSERT_EQ(reply->bytes.size(), sizeof(LMSTATUS));
    EXPECT_EQ(reply->bytes[6], 1) << "still running after code " << int(control);
    EXPECT_FALSE(reader.Receive(0)) << "no reply to code " << int(control);
  }
  ASSERT_TRUE(reader.SendTo(port_, {1}));
  const auto data = reader.Receive(kReplyWaitMs);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->bytes.size(), sizeof(LMDATA));
  EXPECT_TRUE(host_.Calls().empty());
}

TEST_F(StatusServerTest, TheRateHoldsAFloodWhileAnotherSourceGetsEveryAnswer) {
  StartServer(Access({"", "*", "*", "1"}));  // a burst of 4, then one a second
  UdpPeer flood(0, kSecondLoopback);
  UdpPeer other(0, kThirdLoopback);
  const auto start = std::chrono::steady_clock::now();
  int asked = 0;
  for (int i = 1; i <= 100; ++i) {
    ASSERT_TRUE(flood.SendTo(port_, {0}));
    if (i % 30 == 0) {
      ASSERT_TRUE(other.SendTo(port_, {1}));
      ++asked;
    }
  }
  int answered = 0;
  while (answered < asked && other.Receive(kReplyWaitMs)) ++answered;
  EXPECT_EQ(answered, asked) << "the flood takes nothing from the other source";
  int flooded = 0;
  while (flood.Receive(300)) ++flooded;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(flooded, static_cast<int>(RateLimiter::kMinBurst));
  EXPECT_LE(flooded, static_cast<int>(RateLimiter::kMinBurst + seconds + 1)) << seconds << " s";
}

// While the server thread is held (as a thread kept off its processor, or
// one in a message box, is), one source floods the port and an allowed client
// asks within its rate; then the thread goes on. The flood's 350 requests
// and the client's 50 take about 330 KB of the kernel's queue, which the
// server's queue holds (twice 208 KiB even where net.core.rmem_max is
// Debian's default); the kernel's default queue of 208 KiB holds about 250,
// and drops the rest, the client's requests among them, before the server
// sees them. The flood over its rate is dropped by the server, the client
// gets every answer.
TEST_F(StatusServerTest, AFloodThatQueuesWhileTheServerIsHeldLeavesAnAllowedClientItsAnswers) {
  StartServer(Access({"", "*", "*", "100"}));
  UdpPeer flood(0, kSecondLoopback);
  UdpPeer client(0, kThirdLoopback);
  host_.HoldNextData();
  ASSERT_TRUE(flood.SendTo(port_, {1}));
  ASSERT_TRUE(host_.WaitHeld());
  constexpr int kFlood = 350;
  constexpr int kAsked = 50;  // within its rate of 100 a second, burst included
  for (int i = 0; i < kFlood; ++i) ASSERT_TRUE(flood.SendTo(port_, {1}));
  for (int i = 0; i < kAsked; ++i) ASSERT_TRUE(client.SendTo(port_, {1}));
  host_.Release();
  int answered = 0;
  while (answered < kAsked && client.Receive(kReplyWaitMs)) ++answered;
  const ServerControl::Counts counts = server_->Counts();
  EXPECT_EQ(answered, kAsked) << "server read " << counts.received << ", refused " << counts.refused;
  EXPECT_GE(counts.refused, static_cast<unsigned long long>(kFlood + 1 - 100 - 10)) << "the flood over its rate";
}

TEST_F(StatusServerTest, BoundToOneAddressTheServerAnswersThereOnly) {
  StartServer(Access({"127.0.0.2", "*", "*", "0"}));  // answering on 127.0.0.2
  ASSERT_TRUE(client_.SendTo(port_, {0}));
  EXPECT_FALSE(client_.Receive(300)) << "nothing answers on 127.0.0.1";
  UdpPeer sameOnFirst(port_);
  EXPECT_TRUE(sameOnFirst.Ok()) << "127.0.0.1 of the port is not taken";
  ASSERT_TRUE(client_.SendTo(port_, {0}, kSecondLoopback));
  EXPECT_TRUE(client_.Receive(kReplyWaitMs)) << "the server still answers on 127.0.0.2";
}

TEST(StatusServerFailureTest, PortInUseShowsTheBindMessageOnceAndAsksForExit) {
  UdpPeer holder;  // holds 127.0.0.1:port; the server binds the any-address
  ASSERT_TRUE(holder.Ok());
  FakeServerHost host;
  NetworkServer server(host, holder.Port());
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(host.WaitForExitRequest());
  server.Stop();  // the thread has ended on its own; the stop only joins
  EXPECT_EQ(host.Messages(), std::vector<std::string>{kMsgBindFailed});
  EXPECT_EQ(host.ExitRequests(), 1);
}

// The descriptor of this process's UDP socket bound to port, or -1.
int SocketOnPort(std::uint16_t port) {
  for (int fd = 3; fd < 4096; ++fd) {
    win::sockaddr_in local{};
    int length = sizeof local;
    if (win::getsockname(static_cast<win::SOCKET>(fd), reinterpret_cast<win::sockaddr*>(&local), &length) == 0 &&
        win::ntohs(local.sin_port) == port) {
      return fd;
    }
  }
  return -1;
}

TEST(StatusServerFailureTest, ASocketThatCannotBeReadShowsTheSelectMessageWithoutExit) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the descriptor is replaced behind the server thread's back, which the race detector rightly reports";
#endif
  FakeServerHost host;
  ServerControl control;
  ServerOptions options;
  options.port = 0;
  options.control = &control;
  std::thread body([&] { RunStatusServer(host, options); });
  UdpPeer client;
  std::uint16_t port = 0;
  for (int i = 0; i < 2000 && (port = control.BoundPort()) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(port, 0);
  ASSERT_TRUE(client.SendTo(port, {0}));
  ASSERT_TRUE(client.Receive(kReplyWaitMs)) << "answering";
  SOCKLIB lib;  // this thread's own start-up, for the look-up of the descriptor
  ASSERT_EQ(lib.Startup(), 0);
  const int fd = SocketOnPort(port);
  ASSERT_GE(fd, 0);
  // The server's descriptor becomes one that is no socket (what a stray close
  // and reuse of the number by another part of the process would do); a
  // datagram ends the receive under way, the next one fails.
  const int notSocket = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(notSocket, 0);
  ASSERT_TRUE(client.SendTo(port, {0}));
  ASSERT_EQ(dup2(notSocket, fd), fd);
  close(notSocket);
  ASSERT_TRUE(client.SendTo(port, {0}));
  body.join();
  EXPECT_EQ(host.Messages(), std::vector<std::string>{kMsgSelectFailed});
  EXPECT_EQ(host.ExitRequests(), 0);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor was closed";
  UdpPeer rebound(port);
  EXPECT_TRUE(rebound.Ok()) << "the port is free";
  EXPECT_EQ(lib.Cleanup(), 0);
}

TEST(StatusServerFailureTest, StartTwiceKeepsOneThread) {
  FakeServerHost host;
  NetworkServer server(host, 0);
  ASSERT_TRUE(server.Start());
  const win::DWORD id = server.ThreadId();
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(server.Start());
  EXPECT_EQ(server.ThreadId(), id);
}

TEST(StatusServerFailureTest, TheServerThreadRunsAtTheLowestPriorityOfItsClass) {
  // The process stays in the normal class, whose THREAD_PRIORITY_LOWEST is
  // nice 4 whatever nice value the test was started with.
  errno = 0;
  const int process = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  ASSERT_EQ(errno, 0);
  if (geteuid() != 0 && process > 4) GTEST_SKIP() << "started above nice 4: lowering needs root";
  FakeServerHost host;
  NetworkServer server(host, 0);
  ASSERT_TRUE(server.Start());
  const int thread = getpriority(PRIO_PROCESS, static_cast<id_t>(server.ThreadId()));
  ASSERT_EQ(errno, 0);
  EXPECT_EQ(thread, 4);
  EXPECT_TRUE(host.Messages().empty());
}

}  // namespace
