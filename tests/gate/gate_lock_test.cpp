// The gate's SMBus lock between monitors of different users: no two SMBus
// transactions interleave on the board (its own count), and a monitor killed
// while it holds the lock gives it up to the next waiter, who is told so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/ports/gate_port_bus.h"
#include "sim/board.h"
#include "tests/gate/gate_test.h"
#include "tests/system/example_board.h"

namespace {

using testing_support::GateTest;
using testing_support::RawGateClient;

const std::string kBoardLine = std::string(testing_support::kExampleBoardLine) + "\n";

// Each LM75 module is read 81 times per cycle, about half a second under the
// lock, and a cycle is due every second: two such monitors want the SMBus all
// the time, so without a common lock their transactions must meet.
constexpr const char kBusyProfile[] = "[QUENTOR]\nVersion=1.50\nMonitorTimer=1\nRetryLM75=80\n";

// Waits until the board has run at least n SMBus transactions since the
// counters were cleared.
bool WaitForTransactions(sim::Board& board, std::uint64_t n) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (board.Stats().smbusTransactions >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    lines.push_back(text.substr(at, end - at + 1));
    at = end + 1;
  }
  return lines;
}

using GateLock = GateTest;

TEST_F(GateLock, TwoMonitorsOfTwoUsersThroughOneGateNeverInterleave) {
  ASSERT_TRUE(StartGate()) << GateLog();
  std::string error;
  std::shared_ptr<sim::Board> board = sim::Board::Open(scenario_, error);
  ASSERT_TRUE(board) << error;
  auto first = StartMonitorAs("first", Member(65534), kBusyProfile);
  auto second = StartMonitorAs("second", Member(65533), kBusyProfile);
  ASSERT_TRUE(first->WaitForLines(1)) << first->Err();
  ASSERT_TRUE(second->WaitForLines(1)) << second->Err();
  board->ResetStats();
  ASSERT_TRUE(WaitForTransactions(*board, 4 * 81));
  EXPECT_EQ(board->Stats().smbusInterleaved, 0u);
  EXPECT_EQ(board->Stats().smbusDeviceErrors, 0u);
  for (auto* monitor : {first.get(), second.get()}) {
    monitor->Signal(SIGTERM);
    EXPECT_EQ(monitor->Wait(), 0);
    for (const std::string& line : Lines(monitor->Out())) EXPECT_EQ(line, kBoardLine);
    EXPECT_EQ(monitor->Err(), "");
  }
}

// Many monitors of two users through one gate at once, on a board whose
// SMBus host takes 4 of the driver's 5 ms: every transaction is read after
// it has completed (the board counts a status read that finds its
// transaction still running, which the LM75 driver, reading the status once,
// takes for a failure: a lost reading), and every line shows the board.
TEST_F(GateLock, NoReadingIsLostThroughTheGateUnderParallelLoad) {
  UseSlowSmbusHost();
  ASSERT_TRUE(StartGate()) << GateLog();
  const std::shared_ptr<sim::Board> shared = OpenBoard();
  ASSERT_TRUE(shared);
  constexpr int kMonitors = 8;
  std::vector<std::unique_ptr<testing_support::QuentorProcess>> monitors;
  for (int i = 0; i < kMonitors; ++i) {
    monitors.push_back(StartMonitorAs("load" + std::to_string(i), Member(65533 + i % 2),
                                      "[QUENTOR]\nVersion=1.50\nMonitorTimer=1\nRetryLM75=5\n"));
  }
  // Every monitor's first reading is in, then many cycles of all of them.
  for (auto& m : monitors) ASSERT_TRUE(m->WaitForLines(1)) << m->Err();
  ASSERT_TRUE(WaitForTransactions(*shared, 1500));
  const sim::BoardStats stats = shared->Stats();
  EXPECT_EQ(stats.smbusEarlyStatusReads, 0u) << "of " << stats.smbusTransactions;
  EXPECT_EQ(stats.smbusInterleaved, 0u);
  for (auto& m : monitors) {
    m->Signal(SIGTERM);
    EXPECT_EQ(m->Wait(), 0);
    for (const std::string& line : Lines(m->Out())) EXPECT_EQ(line, kBoardLine);
  }
}

// The control: the same two monitors on the board directly, each with a
// named mutex of its own namespace, so that nothing keeps them apart. The
// board's count sees it; the count above is not zero for want of contention.
TEST_F(GateLock, WithoutACommonLockTheBoardCountsInterleavings) {
  std::string error;
  std::shared_ptr<sim::Board> board = sim::Board::Open(scenario_, error);
  ASSERT_TRUE(board) << error;
  auto first = StartDirect("first", kBusyProfile);
  auto second = StartDirect("second", kBusyProfile);
  ASSERT_TRUE(first->WaitForLines(1)) << first->Err();
  ASSERT_TRUE(second->WaitForLines(1)) << second->Err();
  board->ResetStats();
  ASSERT_TRUE(WaitForTransactions(*board, 4 * 81));
  EXPECT_GT(board->Stats().smbusInterleaved, 0u);
}

TEST_F(GateLock, AMonitorKilledWhileHoldingTheLockGivesItToTheNextWaiter) {
  ASSERT_TRUE(StartGate()) << GateLog();
  // About 2.4 s under the lock per module: long enough to catch it there.
  auto holder = StartMonitorAs("holder", Member(65534),
                               "[QUENTOR]\nVersion=1.50\nMonitorTimer=1\nRetryLM75=400\n");
  RawGateClient waiter(socket_);
  ASSERT_TRUE(waiter.Hello());
  // Until the monitor holds the lock for its long read: a wait of 0 times
  // out twice, 50 ms apart (its start-up check holds it for one transaction).
  int timeouts = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (timeouts < 2 && std::chrono::steady_clock::now() < deadline && holder->Running()) {
    ASSERT_TRUE(waiter.Send({gate::kLock, 0, 0, 0}));
    const auto result = waiter.Read();
    ASSERT_TRUE(result);
    if (result->value == gate::kLockTimeout) {
      ++timeouts;
    } else {
      timeouts = 0;
      ASSERT_TRUE(waiter.Send({gate::kUnlock, 0, 0, 0}));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(timeouts == 1 ? 50 : 5));
  }
  const bool held = timeouts == 2;
  ASSERT_TRUE(held) << holder->Err();
  ASSERT_TRUE(waiter.Send({gate::kLock, 0, 0, 20000}));
  holder->Signal(SIGKILL);
  EXPECT_EQ(holder->Wait(), 128 + SIGKILL);
  const auto result = waiter.Read(20000);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->type, gate::kLockResult);
  EXPECT_EQ(result->value, gate::kLockAbandoned);
  ASSERT_TRUE(waiter.Send({gate::kUnlock, 0, 0, 0}));

  // The next monitor reads as if nothing had happened.
  auto next = StartMonitorAs("next", Member(65533));
  ASSERT_TRUE(next->WaitForLines(1)) << next->Err();
  EXPECT_EQ(next->Out(), kBoardLine);
}

// One batch of a client: the LM78's index, then reads of its data port. The
// values, or an empty list when an answer is missing or of another kind.
std::vector<int> IndexedReads(RawGateClient& client, unsigned char index, int reads) {
  std::vector<gate::Record> batch{{gate::kWrite, index, 0x295, 0}};
  for (int i = 0; i < reads; ++i) batch.push_back({gate::kRead, 0, 0x296, 0});
  if (!client.SendBytes(batch.data(), batch.size() * sizeof(gate::Record))) return {};
  std::vector<int> values;
  for (int i = 0; i < reads; ++i) {
    const auto answer = client.Read();
    if (!answer || answer->type != gate::kValue) return {};
    values.push_back(answer->value);
  }
  return values;
}

// Two clients address the LM78 through its one index register: each batch,
// the index and the reads that follow it, runs whole, or one client would
// read at the other's index.
TEST_F(GateTest, ABatchOfIndexAndDataRunsWholeBetweenClients) {
  ASSERT_TRUE(StartGate()) << GateLog();
  RawGateClient values(socket_), divisors(socket_);
  ASSERT_TRUE(values.Hello());
  ASSERT_TRUE(divisors.Hello());
  const std::vector<int> window = IndexedReads(values, 0x60, 11);  // the value registers
  const std::vector<int> fanDivisor = IndexedReads(divisors, 0x47, 1);
  ASSERT_EQ(window.size(), 11u);
  ASSERT_EQ(fanDivisor.size(), 1u);
  std::atomic<int> mixedDivisorReads{0};
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (!done) {
      if (IndexedReads(divisors, 0x47, 1) != fanDivisor) ++mixedDivisorReads;
    }
  });
  int mixedWindows = 0;
  for (int i = 0; i < 2000; ++i) {
    if (IndexedReads(values, 0x60, 11) != window) ++mixedWindows;
  }
  done = true;
  other.join();
  EXPECT_EQ(mixedWindows, 0);
  EXPECT_EQ(mixedDivisorReads.load(), 0);
}

// A guarded read runs the records it guards only when the value it read has
// a bit of its mask set; otherwise they do not reach the board and their
// reads are answered 0xFF. Here the guard is the LM78's fan divisor register
// (0xA8), and the group reads the temperature register (30).
TEST_F(GateTest, AGuardedReadRunsItsGroupOnlyWhenItsMaskMatches) {
  ASSERT_TRUE(StartGate()) << GateLog();
  const std::shared_ptr<sim::Board> board = OpenBoard();
  ASSERT_TRUE(board);
  RawGateClient client(socket_);
  ASSERT_TRUE(client.Hello());
  const struct {
    std::uint8_t mask;
    bool runs;
  } cases[] = {{0x08, true}, {0x80, true}, {0x57, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mask));
    const sim::BoardStats before = board->Stats();
    const gate::Record batch[] = {{gate::kWrite, 0x47, 0x295, 0},
                                  {gate::kReadIf, c.mask, 0x296, 2},
                                  {gate::kWrite, 0x27, 0x295, 0},
                                  {gate::kRead, 0, 0x296, 0}};
    ASSERT_TRUE(client.SendBytes(batch, sizeof batch));
    const auto guard = client.Read();
    const auto guarded = client.Read();
    ASSERT_TRUE(guard && guarded);
    EXPECT_EQ(guard->type, gate::kValue);
    EXPECT_EQ(guard->value, 0xA8);
    EXPECT_EQ(guarded->type, gate::kValue);
    EXPECT_EQ(guarded->value, c.runs ? 30 : 0xFF);
    const sim::BoardStats after = board->Stats();
    EXPECT_EQ(after.portWrites - before.portWrites, c.runs ? 2u : 1u);
    EXPECT_EQ(after.portReads - before.portReads, c.runs ? 2u : 1u);
  }
}

// A transaction's start and the read of its status in one send, with a
// pause of 5 ms between them: the gate keeps the pause, so the board (whose
// host takes 4 ms) has completed the transaction when its status is read.
// Without the pause the same records find it still running.
TEST_F(GateTest, APauseIsKeptOnTheBusEvenWhenTheRecordsAroundItComeTogether) {
  UseSlowSmbusHost();
  ASSERT_TRUE(StartGate()) << GateLog();
  const std::shared_ptr<sim::Board> board = OpenBoard();
  ASSERT_TRUE(board);
  RawGateClient client(socket_);
  ASSERT_TRUE(client.Hello());
  for (const bool paused : {true, false}) {
    SCOPED_TRACE(paused ? "with the pause" : "without it");
    board->ResetStats();
    std::vector<gate::Record> batch = {{gate::kWrite, 0x93, 0xE804, 0},  // LM75 0x49, read
                                       {gate::kWrite, 0x00, 0xE803, 0},  // the temperature
                                       {gate::kWrite, 0x4C, 0xE802, 0}};  // start, word data
    if (paused) batch.push_back({gate::kPause, 0, 0, 5});
    batch.push_back({gate::kReadIf, 0x02, 0xE800, 3});
    batch.push_back({gate::kRead, 0, 0xE805, 0});
    batch.push_back({gate::kRead, 0, 0xE806, 0});
    batch.push_back({gate::kWrite, 0x02, 0xE800, 0});  // clears the completion
    ASSERT_TRUE(client.SendBytes(batch.data(), batch.size() * sizeof(gate::Record)));
    const auto status = client.Read();
    const auto high = client.Read();
    const auto low = client.Read();
    ASSERT_TRUE(status && high && low);
    EXPECT_EQ((status->value & 0x02) != 0, paused) << static_cast<int>(status->value);
    EXPECT_EQ(high->value, paused ? 45 : 0xFF);
    EXPECT_EQ(low->value, paused ? 0x80 : 0xFF);
    EXPECT_EQ(board->Stats().smbusEarlyStatusReads, paused ? 0u : 1u);
    // The unfinished transaction completes and is cleared before the next.
    if (!paused) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const gate::Record clear[] = {{gate::kRead, 0, 0xE800, 0}, {gate::kWrite, 0x06, 0xE800, 0}};
      ASSERT_TRUE(client.SendBytes(clear, sizeof clear));
      ASSERT_TRUE(client.Read());
    }
  }
}

// A member takes the SMBus lock and sits on it, connected and idle. Another
// member's monitor still reads every cycle: once the holder is over the
// gate's hold limit (2 s here), the waiting monitor's next attempt takes the
// lock back, the gate drops the holder's connection and says so.
TEST_F(GateLock, AnIdleHolderLosesTheLockAtTheHoldLimitAndOthersReadOn) {
  testing_support::WriteFile(config_, "lock-hold-limit = 2\n");
  ASSERT_TRUE(StartGate()) << GateLog();
  int told[2];
  ASSERT_EQ(::pipe(told), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const gid_t groups[] = {groupId_};
    if (::setgroups(1, groups) != 0 || ::setgid(kNobody) != 0 || ::setuid(65533) != 0) _exit(10);
    RawGateClient client(socket_);
    if (!client.Hello() || !client.Send({gate::kLock, 0, 0, 0})) _exit(11);
    const auto result = client.Read();
    if (!result || result->value != gate::kLockObtained) _exit(12);
    if (::write(told[1], "L", 1) != 1) _exit(13);
    // Idle from here on; the gate ends the connection.
    _exit(client.ClosedByGate(60000) ? 0 : 14);
  }
  ::close(told[1]);
  char byte = 0;
  ASSERT_EQ(::read(told[0], &byte, 1), 1) << "the holder has the lock";
  ::close(told[0]);
  auto monitor = StartMonitorAs("reader", Member(65534),
                                "[QUENTOR]\nVersion=1.50\nMonitorTimer=1\nWarnDialog=0\n");
  ASSERT_TRUE(monitor->WaitForLines(3, std::chrono::seconds(30))) << monitor->Err() << GateLog();
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(GateLog().find("held the SMBus lock longer than 2000 ms; taken back, its connection "
                           "dropped"),
            std::string::npos)
      << GateLog();
  monitor->Signal(SIGTERM);
  EXPECT_EQ(monitor->Wait(), 0);
  for (const std::string& line : Lines(monitor->Out())) EXPECT_EQ(line, kBoardLine);
}

// A holder that keeps the lock for about nine seconds, within the default
// hold limit: a wait through the gate's client for a little longer, close to
// the time after which the client takes a silent gate for gone, comes back
// obtained, and the connection still serves.
TEST_F(GateLock, ALongLockWaitComesBackObtainedOnALiveConnection) {
  ASSERT_TRUE(StartGate()) << GateLog();
  RawGateClient holder(socket_);
  ASSERT_TRUE(holder.Hello());
  ASSERT_TRUE(holder.Send({gate::kLock, 0, 0, 0}));
  const auto held = holder.Read();
  ASSERT_TRUE(held && held->value == gate::kLockObtained);
  std::string error;
  const std::shared_ptr<win::GatePortBus> bus = win::GatePortBus::Connect(socket_, error);
  ASSERT_TRUE(bus) << error;
  const std::unique_ptr<win::BusLock> lock = bus->OpenBusLock();
  std::atomic<bool> released{false};
  std::thread keeper([&] {
    std::this_thread::sleep_for(std::chrono::seconds(9));  // the holder's hold, not a wait for a state
    released = true;
    holder.Send({gate::kUnlock, 0, 0, 0});
  });
  const win::BusLockWait result = lock->Wait(9999);
  keeper.join();
  EXPECT_TRUE(released) << "not before the holder let go";
  EXPECT_EQ(result, win::BusLockWait::kObtained);
  EXPECT_EQ(bus->ReadByte(0xE800), 0x00) << "the connection still serves: the host's status";
  EXPECT_TRUE(lock->Release());
  EXPECT_EQ(GateLog().find("taken back"), std::string::npos) << GateLog();
}

}  // namespace
