// libquenlink.so as a host program sees it, against fake monitors on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "plugin/quenlink.h"
#include "tests/plugin/fake_monitor.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Address(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// Every test leaves the process-wide load as it found it.
class QuenlinkTest : public testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(WS32LIB_GetLoadCount(), 0u); }
};

// Answers every request with its code in a record of the right size.
void Echo(UdpPeer& self, const Datagram& req) {
  const std::size_t size = req.bytes.size() == 1 && req.bytes[0] == 1 ? sizeof(LMDATA) : sizeof(LMSTATUS);
  self.SendTo(req.fromPort, Filled(size, static_cast<std::uint8_t>(0x40 + req.bytes[0])));
}

TEST_F(QuenlinkTest, LoadCountSharesOneLoad) {
  EXPECT_EQ(WS32LIB_IsLoadDLL(), 0);
  EXPECT_EQ(WS32LIB_GetDLLHandle(), nullptr);
  ASSERT_EQ(WS32LIB_LoadDLL(), 0);
  const HINSTANCE first = WS32LIB_GetDLLHandle();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(WS32LIB_LoadDLL(), 0);
  EXPECT_EQ(WS32LIB_GetLoadCount(), 2u);
  EXPECT_EQ(WS32LIB_IsLoadDLL(), 1);  // 1, not the count
  EXPECT_EQ(WS32LIB_GetDLLHandle(), first);
  WS32LIB_UnloadDLL();
  EXPECT_EQ(WS32LIB_GetLoadCount(), 1u);
  EXPECT_EQ(WS32LIB_IsLoadDLL(), 1);
  EXPECT_NE(WS32LIB_GetDLLHandle(), nullptr);
  WS32LIB_UnloadDLL();
  EXPECT_EQ(WS32LIB_GetLoadCount(), 0u);
  EXPECT_EQ(WS32LIB_GetDLLHandle(), nullptr);
  WS32LIB_UnloadDLL();  // at 0: nothing
  EXPECT_EQ(WS32LIB_GetLoadCount(), 0u);
  EXPECT_EQ(WS32LIB_IsLoadDLL(), 0);
}

// A second Create without Destroy gives back what the first took (the
// library guards it): one load, one socket, whatever the host does.
int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator{}));
}

TEST_F(QuenlinkTest, ASecondCreateWithoutDestroyKeepsOneLoadAndOneSocket) {
  FakeMonitor monitor(Echo);
  monitor.Serve();
  const int before = OpenDescriptors();
  QUENLINK link;
  const std::string host = Address(monitor.Port());
  ASSERT_EQ(link.Create(host.c_str()), 1);
  ASSERT_EQ(link.Create(host.c_str()), 1);
  EXPECT_EQ(WS32LIB_GetLoadCount(), 1u) << "the first Create's load was given back";
  ASSERT_EQ(link.Create(host.c_str()), 1);
  EXPECT_EQ(WS32LIB_GetLoadCount(), 1u);
  EXPECT_EQ(OpenDescriptors(), before + 1) << "one socket open, the earlier ones closed";
  LMSTATUS status;
  EXPECT_EQ(link.Test(status, 5000), 1);
  link.Destroy();
  EXPECT_EQ(WS32LIB_GetLoadCount(), 0u) << "one Destroy gives back everything";
  EXPECT_EQ(WS32LIB_GetDLLHandle(), nullptr);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(QuenlinkTest, CommandsGetTheirRecords) {
  FakeMonitor monitor(Echo);
  monitor.Serve();
  QUENLINK link;
  ASSERT_EQ(link.Create(Address(monitor.Port()).c_str()), 1);
  LMDATA data;
  ASSERT_EQ(link.Get(data, 5000), 1);
  EXPECT_EQ(0, std::memcmp(&data, Filled(104, 0x41).data(), 104));
  LMSTATUS status;
  int (QUENLINK::*commands[])(LMSTATUS&, unsigned int) = {&QUENLINK::Test, nullptr, &QUENLINK::Start,
                                                          &QUENLINK::Stop, &QUENLINK::Low, &QUENLINK::High};
  for (int code = 0; code < 6; ++code) {
    if (commands[code] == nullptr) continue;
    ASSERT_EQ((link.*commands[code])(status, 5000), 1) << LmCommandName(code);
    EXPECT_EQ(0, std::memcmp(&status, Filled(15, static_cast<std::uint8_t>(0x40 + code)).data(), 15))
        << LmCommandName(code);
  }
  link.Destroy();
}

// Only a datagram of the record's size answers: 104 bytes for Get, 15 for
// the others. One of another length (a late reply of the other kind, a
// broken monitor) is dropped and the wait goes on.
TEST_F(QuenlinkTest, ADatagramOfAnotherLengthIsNoReply) {
  // Each request is answered first with the other record's length (and a
  // 10-byte datagram), then with its own.
  FakeMonitor monitor([](UdpPeer& self, const Datagram& req) {
    const bool get = req.bytes[0] == 1;
    self.SendTo(req.fromPort, Filled(get ? 15 : 104, 0x5A));
    self.SendTo(req.fromPort, Filled(10, 0x5B));
    self.SendTo(req.fromPort, Filled(get ? 104 : 15, 0x60));
  });
  monitor.Serve();
  QUENLINK link;
  ASSERT_EQ(link.Create(Address(monitor.Port()).c_str()), 1);
  LMDATA data;
  ASSERT_EQ(link.Get(data, 5000), 1);
  EXPECT_EQ(0, std::memcmp(&data, Filled(104, 0x60).data(), 104));
  LMSTATUS status;
  ASSERT_EQ(link.Test(status, 5000), 1);
  EXPECT_EQ(0, std::memcmp(&status, Filled(15, 0x60).data(), 15));
  link.Destroy();

  // Nothing but a 10-byte answer: no reply, the record unchanged.
  FakeMonitor broken([](UdpPeer& self, const Datagram& req) {
    self.SendTo(req.fromPort, Filled(10, 0x5B));
  });
  broken.Serve();
  ASSERT_EQ(link.Create(Address(broken.Port()).c_str()), 1);
  std::memset(&data, 0x11, sizeof data);
  EXPECT_EQ(link.Get(data, 300), 0);
  EXPECT_EQ(0, std::memcmp(&data, Filled(104, 0x11).data(), 104));
  std::memset(&status, 0x11, sizeof status);
  EXPECT_EQ(link.Test(status, 300), 0);
  EXPECT_EQ(0, std::memcmp(&status, Filled(15, 0x11).data(), 15));
  link.Destroy();
}

TEST_F(QuenlinkTest, ForeignSenderIsIgnoredAndNeverRedirects) {
  UdpPeer stranger;
  ASSERT_TRUE(stranger.Ok());
  std::atomic<int> answered{0};
  // The stranger reaches the client before the monitor does, every time.
  FakeMonitor monitor([&](UdpPeer& self, const Datagram& req) {
    stranger.SendTo(req.fromPort, Filled(15, 0xBA));
    if (answered++ == 0) self.SendTo(req.fromPort, Filled(15, 0x60));
  });
  monitor.Serve();
  QUENLINK link;
  ASSERT_EQ(link.Create(Address(monitor.Port()).c_str()), 1);
  LMSTATUS status;
  ASSERT_EQ(link.Test(status, 5000), 1);
  EXPECT_EQ(0, std::memcmp(&status, Filled(15, 0x60).data(), 15));
  // Second request: only the stranger answers; it is no reply, and the
  // request still went to the monitor's port.
  std::memset(&status, 0x22, sizeof status);
  EXPECT_EQ(link.Test(status, 300), 0);
  EXPECT_EQ(0, std::memcmp(&status, Filled(15, 0x22).data(), 15)) << "record unchanged";
  EXPECT_EQ(monitor.Requests(), 2);
  link.Destroy();
}

TEST_F(QuenlinkTest, SilentPortTimesOutAfterAboutTheTimeOut) {
  UdpPeer silent;  // bound, never answers
  ASSERT_TRUE(silent.Ok());
  QUENLINK link;
  ASSERT_EQ(link.Create(Address(silent.Port()).c_str()), 1);
  LMSTATUS status;
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(link.Test(status, 1000), 0);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_GE(waited.count(), 990);
  EXPECT_LT(waited.count(), 10000);
  EXPECT_TRUE(silent.Receive(1000).has_value()) << "the request was sent";
  link.Destroy();
}

TEST_F(QuenlinkTest, EachCommandWaitsWithItsOwnTimeOut) {
  // The read itself waits, with the time-out of the command at hand: one
  // without a limit must not leave the next one waiting without a limit, nor
  // a short one cut the next one short.
  std::atomic<bool> answering{true};
  FakeMonitor monitor([&](UdpPeer& self, const Datagram& req) {
    if (answering.load()) Echo(self, req);
  });
  monitor.Serve();
  QUENLINK link;
  ASSERT_EQ(link.Create(Address(monitor.Port()).c_str()), 1);
  LMSTATUS status;
  ASSERT_EQ(link.Test(status, 0), 1);
  answering = false;
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(link.Test(status, 200), 0);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(190));
  answering = true;
  LMDATA data;
  ASSERT_EQ(link.Get(data, 0), 1);
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&data)[0], 0x41);
  link.Destroy();
}

TEST_F(QuenlinkTest, TimeOutZeroWaitsWithoutLimit) {
  FakeMonitor monitor([](UdpPeer& self, const Datagram& req) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a slow monitor
    self.SendTo(req.fromPort, Filled(15, 0x61));
  });
  monitor.Serve();
  QUENLINK link;
  ASSERT_EQ(link.Create(Address(monitor.Port()).c_str()), 1);
  LMSTATUS status;
  ASSERT_EQ(link.Test(status, 0), 1);
  EXPECT_EQ(0, std::memcmp(&status, Filled(15, 0x61).data(), 15));
  link.Destroy();
}

TEST_F(QuenlinkTest, AStrangersDatagramDoesNotRestartTheTimeOut) {
  UdpPeer stranger;
  ASSERT_TRUE(stranger.Ok());
  FakeMonitor monitor([&](UdpPeer&, const Datagram& req) {  // never answers itself
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    stranger.SendTo(req.fromPort, Filled(15, 0xBA));
  });
  monitor.Serve();
  QUENLINK link;
  ASSERT_EQ(link.Create(Address(monitor.Port()).c_str()), 1);
  LMSTATUS status;
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(link.Test(status, 1000), 0);
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_GE(waited.count(), 990);
  // A wait begun anew at the stranger's datagram would end at about 1700 ms.
  EXPECT_LT(waited.count(), 1500);
  EXPECT_EQ(monitor.Requests(), 1);
  link.Destroy();
}

// A reply that comes after its request timed out waits on the socket; it is
// dropped when the next request goes out, so the next command gets its own.
TEST_F(QuenlinkTest, ALateReplyIsDroppedBeforeTheNextRequest) {
  std::atomic<std::uint16_t> clientPort{0};
  // Test goes unanswered; every later request is answered with its record
  // (a status record of the right size for Test).
  FakeMonitor monitor([&](UdpPeer& self, const Datagram& req) {
    if (clientPort.load() == 0) {
      clientPort = req.fromPort;
      return;
    }
    Echo(self, req);
  });
  monitor.Serve();
  QUENLINK link;
  ASSERT_EQ(link.Create(Address(monitor.Port()).c_str()), 1);
  LMSTATUS status;
  EXPECT_EQ(link.Test(status, 100), 0);  // no answer in time
  for (int i = 0; i < 500 && clientPort.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_NE(clientPort.load(), 0);
  // The late status record, and a late data record, both of the right size
  // for some request. On loopback a datagram is in the receiver's queue when
  // its send returns: both wait there before the next requests go out.
  ASSERT_TRUE(monitor.Peer().SendTo(clientPort, Filled(15, 0x77)));
  ASSERT_TRUE(monitor.Peer().SendTo(clientPort, Filled(104, 0x78)));
  ASSERT_EQ(link.Test(status, 5000), 1);
  EXPECT_EQ(0, std::memcmp(&status, Filled(15, 0x40).data(), 15)) << "the late record was taken";
  LMDATA data;
  ASSERT_EQ(link.Get(data, 5000), 1);
  EXPECT_EQ(0, std::memcmp(&data, Filled(104, 0x41).data(), 104));
  link.Destroy();
}

// A host that gave back the library's last load once too often: Destroy must
// not call through the table into the unloaded library.
TEST_F(QuenlinkTest, DestroyAfterTheHostGaveBackTheLastLoad) {
  FakeMonitor monitor(Echo);
  monitor.Serve();
  QUENLINK link;
  ASSERT_EQ(link.Create(Address(monitor.Port()).c_str()), 1);
  WS32LIB_UnloadDLL();  // the host's own, unmatched
  ASSERT_EQ(WS32LIB_IsLoadDLL(), 0);
  ASSERT_EQ(WS32LIB_GetDLLHandle(), nullptr);
  link.Destroy();
  EXPECT_EQ(WS32LIB_GetLoadCount(), 0u);
  // The object can be created again on a fresh load.
  ASSERT_EQ(link.Create(Address(monitor.Port()).c_str()), 1);
  LMSTATUS status;
  EXPECT_EQ(link.Test(status, 5000), 1);
  link.Destroy();
}

TEST_F(QuenlinkTest, TwoObjectsTalkToTwoMonitorsOverOneLoad) {
  FakeMonitor a([](UdpPeer& self, const Datagram& req) { self.SendTo(req.fromPort, Filled(15, 0xA1)); });
  FakeMonitor b([](UdpPeer& self, const Datagram& req) { self.SendTo(req.fromPort, Filled(15, 0xB2)); });
  a.Serve();
  b.Serve();
  QUENLINK la, lb;
  ASSERT_EQ(la.Create(Address(a.Port()).c_str()), 1);
  ASSERT_EQ(lb.Create(Address(b.Port()).c_str()), 1);
  EXPECT_EQ(WS32LIB_GetLoadCount(), 2u);
  LMSTATUS sa, sb;
  ASSERT_EQ(lb.Test(sb, 5000), 1);
  ASSERT_EQ(la.Test(sa, 5000), 1);
  EXPECT_EQ(sa.Result, 0xA1);
  EXPECT_EQ(sb.Result, 0xB2);
  la.Destroy();
  EXPECT_EQ(WS32LIB_GetLoadCount(), 1u);
  ASSERT_EQ(lb.Test(sb, 5000), 1) << "b keeps its load and socket";
  lb.Destroy();
}

TEST_F(QuenlinkTest, CreateRejectsWhatIsNoAddress) {
  const char* bad[] = {"", "1.2.3.4.5", "256.1.1.1", "127.0.0.1:", "127.0.0.1:0", "127.0.0.1:65536",
                       "127.0.0.1:x", ":10005"};
  for (const char* host : bad) {
    QUENLINK link;
    EXPECT_EQ(link.Create(host), 0) << "'" << host << "'";
    link.Destroy();
    EXPECT_EQ(WS32LIB_GetLoadCount(), 0u) << "Destroy gave back what Create took for '" << host << "'";
  }
  QUENLINK byName;
  EXPECT_EQ(byName.Create("localhost"), 1);
  byName.Destroy();
  QUENLINK none;
  EXPECT_EQ(none.Create(nullptr), 0);
  none.Destroy();
}

TEST_F(QuenlinkTest, DestroyGivesBackOnlyWhatItsCreateTook) {
  FakeMonitor monitor(Echo);
  monitor.Serve();
  QUENLINK good;
  ASSERT_EQ(good.Create(Address(monitor.Port()).c_str()), 1);
  QUENLINK failed;
  EXPECT_EQ(failed.Create(""), 0);
  EXPECT_EQ(WS32LIB_GetLoadCount(), 2u);
  failed.Destroy();
  failed.Destroy();  // twice: nothing more
  EXPECT_EQ(WS32LIB_GetLoadCount(), 1u);
  QUENLINK copy;
  copy = good;  // shares the socket, owns nothing
  copy.Destroy();
  EXPECT_EQ(WS32LIB_GetLoadCount(), 1u);
  LMSTATUS status;
  EXPECT_EQ(good.Test(status, 5000), 1) << "the original's socket is still open";
  good.Destroy();
  EXPECT_EQ(WS32LIB_GetLoadCount(), 0u);
  // After Destroy a command sends nothing.
  const int before = monitor.Requests();
  EXPECT_EQ(good.Test(status, 100), 0);
  QUENLINK other;
  ASSERT_EQ(other.Create(Address(monitor.Port()).c_str()), 1);
  EXPECT_EQ(good.Test(status, 100), 0) << "also while another object holds a load";
  other.Destroy();
  monitor.Stop();
  EXPECT_EQ(monitor.Requests(), before);
}

}  // namespace
