// The SMBus lock between real processes on one simulated board: readers in
// two processes never interleave their transactions, the board does see an
// interleaving from another process, a SIGKILLed holder does not block the
// next Acquire, and a holder that keeps it makes Acquire give up.
#include <gtest/gtest.h>

#include "sensors/lm75_sensor.h"
#include "sensors/regs/piix4_smbus_regs.h"
#include "sim/install_board.h"
#include "tests/platform/child_process.h"
#include "tests/platform/scoped_port_bus.h"
#include "tests/platform/unique_namespace.h"
#include "tests/sensors/sleep_log.h"
#include "tests/sim/scenario_board.h"

namespace {

using testing_support::Child;
using testing_support::ScenarioBoard;
using testing_support::SleepLog;
using testing_support::Worker;

constexpr int kReadsPerModule = 25;

class SmbusProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(board_->Set({"SMBUS.DELAY_MS=1"}, error)) << error;
  }
  testing_support::UniqueNamespace ns_;
  ScenarioBoard scenario_;
  std::shared_ptr<sim::Board> board_ = scenario_.Open();
  testing_support::ScopedPortBus keep_{nullptr};
};

// What the measurement cycle does with both modules, kReadsPerModule times,
// in a process of its own; true when every reading was the board's.
bool ReadLikeTheMonitor(const std::string& scenario) {
  std::string error;
  if (!sim::InstallBoard("sim:" + scenario, error)) return false;
  Lm75Sensor modules[2];
  modules[1].Configure(0xE800, 0x48);
  for (Lm75Sensor& m : modules) {
    if (m.Lock().Open() != 1) return false;
  }
  bool right = true;
  for (int i = 0; i < kReadsPerModule; ++i) {
    for (int n = 0; n < 2; ++n) {
      if (modules[n].Lock().Acquire(50, 3000, 10) != 1) return false;
      modules[n].ReadTemperature();
      right = right && modules[n].GetTemperature(0) == (n == 0 ? 45.5 : 38.0);
      modules[n].Lock().Release();
    }
  }
  return right;
}

TEST_F(SmbusProcessTest, TwoProcessesWithTheLockNeverInterleave) {
  const std::string path = scenario_.Path();
  Worker a([&] { return ReadLikeTheMonitor(path); });
  Worker b([&] { return ReadLikeTheMonitor(path); });
  a.Go();
  b.Go();
  EXPECT_TRUE(a.Wait());
  EXPECT_TRUE(b.Wait());
  const sim::BoardStats stats = board_->Stats();
  EXPECT_EQ(stats.smbusTransactions, 2u * 2 * kReadsPerModule);
  EXPECT_EQ(stats.smbusDeviceErrors, 0u);
  EXPECT_EQ(stats.smbusInterleaved, 0u);
}

// The check above means something only if the board notices another
// process stepping into a transaction; here one does, deterministically.
TEST_F(SmbusProcessTest, TheBoardCountsAnotherProcessSteppingIn) {
  std::string error;
  ASSERT_TRUE(board_->Set({"SMBUS.DELAY_MS=60000"}, error));
  const std::string path = scenario_.Path();
  Child starter([&] {  // sets up and starts a transaction, then stays away
    std::string e;
    if (!sim::InstallBoard("sim:" + path, e)) return false;
    win::WritePortByte(0xE804, piix4::HostAddressByte(0x49, true));
    win::WritePortByte(0xE803, 0);
    win::WritePortByte(0xE802, piix4::kStartReadWordData);
    return true;
  });
  ASSERT_TRUE(starter.Ok());
  testing_support::ScopedPortBus scoped(board_);
  SleepLog sleeps;
  Lm75Sensor intruder;
  intruder.Configure(0xE800, 0x48);
  intruder.ReadTemperature();
  EXPECT_EQ(board_->Stats().smbusInterleaved, 1u);
}

TEST_F(SmbusProcessTest, AKilledHolderDoesNotBlockTheNextAcquire) {
  Child holder([] {
    static SmbusLock lock;  // the monitor's lock, held when the process dies
    return lock.Open() == 1 && lock.Acquire(1, 0, 10) == 1;
  });
  ASSERT_TRUE(holder.Ok());
  SmbusLock lock;
  ASSERT_EQ(lock.Open(), 1);
  holder.Kill();
  SleepLog sleeps;
  // The first wait finds the owner gone and gives the mutex back; the second
  // obtains it, without a pause in between.
  EXPECT_EQ(lock.Acquire(2, 3000, 10), 1);
  EXPECT_TRUE(sleeps.Sleeps().empty());
  lock.Release();
}

TEST_F(SmbusProcessTest, AHolderThatKeepsItMakesAcquireGiveUp) {
  Child holder([] {
    static SmbusLock lock;
    return lock.Open() == 1 && lock.Acquire(1, 0, 10) == 1;
  });
  ASSERT_TRUE(holder.Ok());
  SmbusLock lock;
  ASSERT_EQ(lock.Open(), 1);
  SleepLog sleeps;
  EXPECT_EQ(lock.Acquire(4, 20, 10), 0);
  EXPECT_EQ(lock.IsOwned(), 0);
  const auto pauses = sleeps.Sleeps();
  ASSERT_EQ(pauses.size(), 4u);  // one after each timed-out wait
  for (unsigned p : pauses) {
    EXPECT_GE(p, 1u);
    EXPECT_LE(p, 10u);
  }
  holder.Kill();
}

}  // namespace
