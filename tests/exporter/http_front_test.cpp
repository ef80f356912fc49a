// quenexporter's HTTP side as a whole process: scrapes are still served
// while slow and idle connections hold the port, a Range request gets the
// whole page, and SIGTERM during a long scrape ends the program at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/lm_wire.h"
#include "tests/exporter/loopback_tcp.h"
#include "tests/plugin/fake_monitor.h"
#include "tests/system/exporter_process.h"

namespace {

using testing_support::ExporterProcess;
using testing_support::HttpGet;
using testing_support::TempFolder;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A monitor that answers Test and Get like a running one.
FakeMonitor::Handler Answering() {
  return [](UdpPeer& self, const Datagram& d) {
    if (d.bytes.size() != 1) return;
    Bytes reply(d.bytes[0] == 1 ? sizeof(LMDATA) : sizeof(LMSTATUS), 0);
    std::memcpy(reply.data(), d.bytes[0] == 1 ? "45.5" : "1.50", 5);
    self.SendTo(d.fromPort, reply);
  };
}

// Many connections from sources 127.0.KIND.1 onwards, perSource from each.
std::vector<int> OpenMany(std::uint32_t kind, int sources, int perSource, int port) {
  std::vector<int> fds;
  for (int s = 1; s <= sources; ++s) {
    for (int i = 0; i < perSource; ++i) {
      const int fd = ConnectFrom(0x7f000000u | (kind << 8) | static_cast<std::uint32_t>(s), port);
      if (fd >= 0) fds.push_back(fd);
    }
  }
  return fds;
}

void CloseAll(std::vector<int>& fds) {
  for (const int fd : fds) ::close(fd);
  fds.clear();
}

// Raises the soft limit on descriptors to the hard one; the number this
// process may open, less a margin for everything else.
std::size_t RaiseFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  return limit.rlim_cur > 256 ? static_cast<std::size_t>(limit.rlim_cur) - 256 : 0;
}

// Connections that an attacker keeps open: each one from its own loopback
// source; a slow one sends the start of a request and then one more header
// line now and then, never the empty line that ends the head; an idle one
// sends nothing. A connection that the server closed is opened again at once
// (checked every 100 ms), and the number of such closes is kept per
// connection.
class ReopenedConnections {
 public:
  enum class Kind { kSlow, kIdle };
  // perSource connections from each of the sources 127.0.KIND.1 onwards.
  ReopenedConnections(Kind kind, std::uint32_t sourceKind, int sources, int perSource, int port)
      : kind_(kind), port_(port) {
    for (int s = 1; s <= sources; ++s) {
      for (int i = 0; i < perSource; ++i) {
        sources_.push_back(0x7f000000u | (sourceKind << 8) | static_cast<std::uint32_t>(s));
      }
    }
    fds_.assign(sources_.size(), -1);
    closes_.assign(sources_.size(), 0);
    Round();  // all of them open before the constructor returns
    thread_ = std::thread([this] { Run(); });
  }
  ~ReopenedConnections() {
    stop_ = true;
    thread_.join();
    for (const int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  std::size_t Size() const { return sources_.size(); }
  std::size_t Connected() const { return connected_; }
  // The fewest times any one of them was closed by the server.
  int FewestCloses() const { return fewestCloses_; }
  int Closes() const { return closesTotal_; }

 private:
  void Run() {
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      Round();
    }
  }
  void Round() {
    static const std::string start = "GET /metrics HTTP/1.1\r\nHost: exporter\r\n";
    static const std::string more = "X-Slow: 1\r\n";
    std::vector<pollfd> polled;
    for (const int fd : fds_) polled.push_back({fd, POLLIN | POLLRDHUP, 0});  // a negative fd is skipped
    ::poll(polled.data(), polled.size(), 0);
    std::size_t connected = 0;
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      // The server sends nothing before a complete head: anything readable
      // is its close.
      if (fds_[i] >= 0 && polled[i].revents != 0) {
        ::close(fds_[i]);
        fds_[i] = -1;
        ++closes_[i];
        ++closesTotal_;
      }
      if (fds_[i] < 0) {
        fds_[i] = ConnectFrom(sources_[i], port_);
        if (fds_[i] >= 0 && kind_ == Kind::kSlow) {
          ::send(fds_[i], start.data(), start.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
      } else if (kind_ == Kind::kSlow) {
        ::send(fds_[i], more.data(), more.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
      connected += fds_[i] >= 0;
    }
    connected_ = connected;
    fewestCloses_ = closes_.empty() ? 0 : *std::min_element(closes_.begin(), closes_.end());
  }

  const Kind kind_;
  const int port_;
  std::vector<std::uint32_t> sources_;
  std::vector<int> fds_;
  std::vector<int> closes_;
  std::atomic<std::size_t> connected_{0};
  std::atomic<int> fewestCloses_{0};
  std::atomic<int> closesTotal_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class HttpFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    monitor_.Serve();
    target_ = "127.0.0.1:" + std::to_string(monitor_.Port());
  }
  // A scrape from 127.0.0.1 that got the monitor's readings.
  ::testing::AssertionResult ScrapeSucceeds(int port) {
    const testing_support::HttpAnswer m = HttpGet(port, "/metrics");
    if (m.status != 200) return ::testing::AssertionFailure() << "status " << m.status;
    if (!Contains(m.body, "quentor_up{target=\"" + target_ + "\"} 1\n")) {
      return ::testing::AssertionFailure() << m.body;
    }
    return ::testing::AssertionSuccess();
  }
  TempFolder folder_;
  FakeMonitor monitor_{Answering()};
  std::string target_;
};

TEST_F(HttpFrontTest, ScrapesAreServedUnderSlowAndIdleConnections) {
  // 400 slowloris connections from 40 sources, two waves of up to 3000 idle
  // ones from 100 more, and 300 from one source that holds more than its
  // share: as many as the descriptors allow (the exporter has the same
  // limit), 6700 where the hard limit is 8192 or more.
  const std::size_t budget = RaiseFileLimit();
  if (budget < 1700) GTEST_SKIP() << "too few descriptors for an attack: " << budget;
  const int perIdleSource = static_cast<int>(std::min<std::size_t>(30, (budget - 700) / 2 / 100));
  ExporterProcess exporter(folder_, "exporter", {target_});
  ASSERT_GT(exporter.Port(), 0) << exporter.Process().Err();
  const int port = exporter.Port();
  using Kind = ReopenedConnections::Kind;
  ReopenedConnections slow(Kind::kSlow, 1, 40, 10, port);
  ReopenedConnections idle(Kind::kIdle, 2, 100, perIdleSource, port);
  std::vector<int> greedy = OpenMany(3, 1, 300, port);
  EXPECT_GT(idle.Connected(), static_cast<std::size_t>(perIdleSource) * 90);
  // A scrape is taken by a worker as soon as its head is in, never queued
  // behind the waiting connections. One queued behind them would wait until
  // the workers let go of the connections accepted just before it, at their
  // head time-out (5 s from their accept): close to the whole 5 s. Each
  // scrape is answered within half of it (a scrape takes milliseconds here,
  // at most the exporter's 0.5 s wait for the monitor).
  constexpr auto kHeadTimeout = std::chrono::milliseconds(5000);
  constexpr auto kBound = kHeadTimeout / 2;
  int scrapes = 0;
  auto slowest = std::chrono::steady_clock::duration::zero();
  const auto scrape = [&](const char* when) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ScrapeSucceeds(port)) << "scrape " << scrapes << " " << when;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, kBound) << "scrape " << scrapes << " " << when;
    slowest = std::max(slowest, took);
    ++scrapes;
  };
  for (int i = 0; i < 3; ++i) scrape("in the first wave");
  // The attack again, on top of what is still open.
  ReopenedConnections again(Kind::kIdle, 4, 100, perIdleSource, port);
  EXPECT_GT(again.Connected(), static_cast<std::size_t>(perIdleSource) * 90);
  // Scrapes go on while every slow and idle connection is closed at its
  // time-out and opened again, twice over: two time-outs of the last wave.
  const auto attackEnded = [&] {
    return slow.FewestCloses() >= 2 && idle.FewestCloses() >= 2 && again.FewestCloses() >= 2;
  };
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!attackEnded() && std::chrono::steady_clock::now() < limit && !HasFailure()) {
    scrape("while the connections are closed and reopened");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the pace of the scrapes
  }
  EXPECT_TRUE(attackEnded()) << "closes at the time-out: slow " << slow.Closes() << ", idle " << idle.Closes()
                             << ", second wave " << again.Closes();
  EXPECT_GT(scrapes, 3) << "no scrape while the connections were reopened";
  std::printf("%d scrapes under the attack, the slowest %lld ms; closes: slow %d, idle %d, second wave %d\n",
              scrapes,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()),
              slow.Closes(), idle.Closes(), again.Closes());
  CloseAll(greedy);
  EXPECT_TRUE(exporter.Process().Running());
}

// What a raw connection gets for the request sent in the given pieces (a
// short pause between them), with the sending side shut right after the
// last when halfClose.
std::string Exchange(int port, const std::vector<std::string>& pieces, bool halfClose) {
  const int fd = ConnectFrom(0x7f000001u, port);
  if (fd < 0) return "no connection";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::send(fd, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL);
  }
  // At once, so that the request and the end of the stream arrive together.
  if (halfClose) ::shutdown(fd, SHUT_WR);
  timeval limit{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return answer;
}

// A request that arrives in pieces, or whose client shuts its sending side
// right after it, is answered like any other.
TEST_F(HttpFrontTest, RequestsInPiecesOrHalfClosedAreAnswered) {
  ExporterProcess exporter(folder_, "exporter", {target_});
  ASSERT_GT(exporter.Port(), 0) << exporter.Process().Err();
  const std::string request = "GET /metrics HTTP/1.1\r\nHost: exporter\r\n\r\n";
  const std::string pieces = Exchange(exporter.Port(), {"GET /met", "rics HTTP/1.1\r\nHo", "st: exporter\r\n\r\n"}, false);
  EXPECT_EQ(pieces.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << pieces;
  EXPECT_TRUE(Contains(pieces, "quentor_up{target=\"" + target_ + "\"} 1\n")) << pieces;
  const std::string halfClosed = Exchange(exporter.Port(), {request}, true);
  EXPECT_EQ(halfClosed.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << halfClosed;
  EXPECT_TRUE(Contains(halfClosed, "Connection: close\r\n")) << halfClosed;
}

// A request for 900 one-byte ranges is answered with the whole page, as a
// request without Range is: never a reply many times the page.
TEST_F(HttpFrontTest, RangeIsIgnored) {
  ExporterProcess exporter(folder_, "exporter", {target_});
  ASSERT_GT(exporter.Port(), 0) << exporter.Process().Err();
  std::string ranges = "bytes=";
  for (int i = 0; i < 900; ++i) ranges += (i ? "," : "") + std::to_string(2 * i) + "-" + std::to_string(2 * i);
  httplib::Client client("127.0.0.1", exporter.Port());
  client.set_read_timeout(30, 0);
  for (const char* path : {"/", "/metrics"}) {
    const httplib::Result plain = client.Get(path);
    const httplib::Result ranged = client.Get(path, httplib::Headers{{"Range", ranges}});
    ASSERT_TRUE(plain && ranged) << path;
    EXPECT_EQ(ranged->status, 200) << path;
    EXPECT_EQ(ranged->get_header_value("Content-Type"), plain->get_header_value("Content-Type")) << path;
    EXPECT_FALSE(ranged->has_header("Content-Range")) << path;
    if (std::string(path) == "/") {
      EXPECT_EQ(ranged->body.size(), plain->body.size());
      EXPECT_EQ(ranged->body, plain->body);
    } else {
      EXPECT_TRUE(Contains(ranged->body, "quentor_up{target=\"" + target_ + "\"} 1\n")) << ranged->body;
    }
  }
}

// SIGTERM while a scrape waits for a silent monitor with a time-out of a
// minute: the scrape is abandoned and the program ends at once, status 0.
TEST_F(HttpFrontTest, SigtermDuringALongScrapeEndsAtOnce) {
  UdpPeer silent;
  ASSERT_TRUE(silent.Ok());
  ExporterProcess exporter(folder_, "exporter",
                           {"--timeout", "60000", target_, "127.0.0.1:" + std::to_string(silent.Port())});
  ASSERT_GT(exporter.Port(), 0) << exporter.Process().Err();
  testing_support::HttpAnswer answer;
  std::thread scrape([&] { answer = HttpGet(exporter.Port(), "/metrics"); });
  const std::optional<Datagram> asked = silent.Receive(30000);  // the scrape is under way
  ASSERT_TRUE(asked.has_value());
  const auto start = std::chrono::steady_clock::now();
  exporter.Process().Signal(SIGTERM);
  const int status = exporter.Process().Wait(std::chrono::seconds(50));
  const auto took = std::chrono::steady_clock::now() - start;
  scrape.join();
  EXPECT_EQ(status, 0);
  // The program ends within a second; 2 s leave room for a loaded machine,
  // and a scrape that ran to its time-out would take a minute.
  EXPECT_LT(took, std::chrono::seconds(2));
  // An abandoned scrape is no scrape: never "every target down".
  EXPECT_NE(answer.status, 200) << answer.body;
}

}  // namespace
