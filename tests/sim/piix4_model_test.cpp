// The PIIX4 SMBus host model with LM75 slaves, driven with explicit agents
// and times: completion after the delay, device error without a slave,
// write-1-to-clear status, and the detection of interleaved transactions.
#include <gtest/gtest.h>
#include <unistd.h>

#include "sensors/regs/piix4_smbus_regs.h"
#include "sim/piix4_model.h"

namespace {

using sim::BusAgent;

constexpr std::int64_t kMs = 1000000;

class Piix4ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Piix4Reset(host_, 0xE800, 3);
    sim::Lm75Reset(slaves_[0], 0x49);
    slaves_[0].temperature = 0x2D80;
    sim::Lm75Reset(slaves_[1], 0x48);
    slaves_[1].temperature = 0x2600;
  }
  std::uint8_t Read(int offset, const BusAgent& a) {
    return sim::Piix4Read(host_, offset, slaves_, a, stats_);
  }
  void Write(int offset, std::uint8_t v, const BusAgent& a) {
    sim::Piix4Write(host_, offset, v, slaves_, a, stats_);
  }
  // Set-up and start of a read-word-data of register 0 at slave.
  void Start(std::uint8_t slave, const BusAgent& a) {
    Write(piix4::kHostAddress, piix4::HostAddressByte(slave, true), a);
    Write(piix4::kHostCommand, 0, a);
    Write(piix4::kHostControl, piix4::kStartReadWordData, a);
  }

  sim::Piix4Model host_{};
  sim::Lm75Model slaves_[sim::kMaxLm75Slaves]{};
  sim::BoardStats stats_;
  // A live process id, so that the model does not take the owner for gone.
  const std::int32_t pid_ = getpid();
};

TEST_F(Piix4ModelTest, DecodesEightRegistersFromItsBase) {
  EXPECT_FALSE(sim::Piix4Decodes(host_, 0xE7FF));
  EXPECT_TRUE(sim::Piix4Decodes(host_, 0xE800));
  EXPECT_TRUE(sim::Piix4Decodes(host_, 0xE807));
  EXPECT_FALSE(sim::Piix4Decodes(host_, 0xE808));
}

TEST_F(Piix4ModelTest, ReadWordCompletesAfterTheDelay) {
  const BusAgent a{pid_, 100, 0};
  Start(0x49, a);
  EXPECT_EQ(Read(piix4::kHostControl, a), piix4::kProtocolWordData);  // start bit reads 0
  EXPECT_EQ(Read(piix4::kHostStatus, {pid_, 100, 2 * kMs}), piix4::kStatusBusy);
  EXPECT_EQ(Read(piix4::kHostData0, {pid_, 100, 2 * kMs}), 0);  // not yet
  const BusAgent later{pid_, 100, 3 * kMs};
  EXPECT_EQ(Read(piix4::kHostStatus, later), piix4::kStatusComplete);
  EXPECT_EQ(Read(piix4::kHostData0, later), 0x2D);  // first byte: whole degrees
  EXPECT_EQ(Read(piix4::kHostData1, later), 0x80);  // half degree in bit 7
  Write(piix4::kHostStatus, piix4::kStatusComplete, later);
  EXPECT_EQ(Read(piix4::kHostStatus, later), 0);
  EXPECT_EQ(stats_.smbusTransactions, 1u);
  EXPECT_EQ(stats_.smbusInterleaved, 0u);
}

TEST_F(Piix4ModelTest, ZeroDelayCompletesAtTheStart) {
  host_.delayMs = 0;
  const BusAgent a{pid_, 100, 0};
  Start(0x48, a);
  EXPECT_EQ(Read(piix4::kHostStatus, a), piix4::kStatusComplete);
  EXPECT_EQ(Read(piix4::kHostData0, a), 0x26);
  EXPECT_EQ(Read(piix4::kHostData1, a), 0x00);
}

TEST_F(Piix4ModelTest, NoSlaveGivesDeviceErrorWhichClearsByWritingIt) {
  const BusAgent a{pid_, 100, 10 * kMs};
  host_.delayMs = 0;
  Start(0x4A, a);
  EXPECT_EQ(Read(piix4::kHostStatus, a), piix4::kStatusDeviceError);
  Write(piix4::kHostStatus, piix4::kStatusComplete, a);  // the other bit: no effect
  EXPECT_EQ(Read(piix4::kHostStatus, a), piix4::kStatusDeviceError);
  Write(piix4::kHostStatus, piix4::kStatusDeviceError, a);
  EXPECT_EQ(Read(piix4::kHostStatus, a), 0);
  EXPECT_EQ(stats_.smbusDeviceErrors, 1u);
}

TEST_F(Piix4ModelTest, StatusBitsClearOnlyWhenWrittenAsOne) {
  host_.status = piix4::kStatusComplete | piix4::kStatusDeviceError | piix4::kStatusFailed;
  const BusAgent a{pid_, 100, 0};
  Write(piix4::kHostStatus, 0x00, a);
  EXPECT_EQ(Read(piix4::kHostStatus, a), 0x16);
  Write(piix4::kHostStatus, 0x12, a);
  EXPECT_EQ(Read(piix4::kHostStatus, a), 0x04);
}

TEST_F(Piix4ModelTest, KillEndsARunningTransactionAsFailed) {
  const BusAgent a{pid_, 100, 0};
  Start(0x49, a);
  Write(piix4::kHostControl, piix4::kControlKill, a);
  EXPECT_EQ(Read(piix4::kHostStatus, {pid_, 100, 10 * kMs}), piix4::kStatusFailed);
}

TEST_F(Piix4ModelTest, ByteAndWordWritesReachTheSlave) {
  host_.delayMs = 0;
  const BusAgent a{pid_, 100, 0};
  Write(piix4::kHostAddress, piix4::HostAddressByte(0x49, false), a);
  Write(piix4::kHostCommand, 3, a);  // T_OS
  Write(piix4::kHostData0, 0x5A, a);
  Write(piix4::kHostData1, 0x80, a);
  Write(piix4::kHostControl, piix4::kControlStart | piix4::kProtocolWordData, a);
  EXPECT_EQ(slaves_[0].overTemp, 0x5A80);
  Write(piix4::kHostStatus, piix4::kStatusComplete, a);
}

// The corruption the SMBus lock exists to prevent: a second driver sets up
// its transaction while the first one's is running.
TEST_F(Piix4ModelTest, CountsEachInterleavedTransactionOnce) {
  const BusAgent first{pid_, 100, 0};
  const BusAgent second{pid_, 200, 1 * kMs};
  Start(0x49, first);
  Start(0x48, second);  // three accesses inside the first's transaction
  const BusAgent late{pid_, 100, 10 * kMs};
  Read(piix4::kHostStatus, late);
  EXPECT_EQ(Read(piix4::kHostData0, late), 0x26);  // the first driver reads the other's data
  Write(piix4::kHostStatus, piix4::kStatusComplete, late);
  EXPECT_EQ(stats_.smbusInterleaved, 1u);

  // One after the other is no interleaving, whoever comes next.
  Start(0x49, {pid_, 200, 20 * kMs});
  Read(piix4::kHostStatus, {pid_, 200, 30 * kMs});
  Write(piix4::kHostStatus, piix4::kStatusComplete, {pid_, 200, 30 * kMs});
  Start(0x48, {pid_, 100, 31 * kMs});
  Read(piix4::kHostStatus, {pid_, 100, 40 * kMs});
  Write(piix4::kHostStatus, piix4::kStatusComplete, {pid_, 100, 40 * kMs});
  EXPECT_EQ(stats_.smbusInterleaved, 1u);
}

TEST_F(Piix4ModelTest, AnUnfinishedTransactionIsGivenUpWithoutCounting) {
  const BusAgent first{pid_, 100, 0};
  Start(0x49, first);
  Read(piix4::kHostStatus, {pid_, 100, 1 * kMs});  // busy: the driver gives up, clears nothing
  // Long after its completion another driver comes.
  Start(0x48, {pid_, 200, 2000 * kMs});
  EXPECT_EQ(stats_.smbusInterleaved, 0u);

  // An owner process that has ended does not count either.
  const BusAgent dead{0x7FFFFFF0, 300, 3000 * kMs};
  Write(piix4::kHostStatus, piix4::kStatusClearable, {pid_, 200, 3000 * kMs});
  Start(0x49, dead);
  Start(0x48, {pid_, 200, 3000 * kMs + 1});
  EXPECT_EQ(stats_.smbusInterleaved, 0u);
}

}  // namespace
