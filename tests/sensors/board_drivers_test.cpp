// Both drivers against the simulated board: the exact bytes on the ports,
// the values of the scenario coming back, and the board's own counts.
#include <gtest/gtest.h>

#include <sstream>

#include "sensors/lm75_sensor.h"
#include "sensors/lm78_sensor.h"
#include "sim/install_board.h"
#include "sim/port_recorder.h"
#include "tests/platform/scoped_port_bus.h"
#include "tests/sensors/sleep_log.h"
#include "tests/sim/scenario_board.h"

namespace {

using sim::PortAccess;
using testing_support::ScenarioBoard;
using testing_support::ScopedPortBus;
using testing_support::SleepLog;

// Each test opens a fresh scenario board and talks to it in two ways: the drivers go through the
// port bus that Record() installs, while Set(), Stats() and Reset() act on the board directly and
// so leave no trace in the recorded accesses.
class BoardDriversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_ = scenario_.Open();
    ASSERT_NE(board_, nullptr) << scenario_.Error();
  }
  // A failed assertion here returns from this helper only; the calling test is marked as failed
  // but carries on with the old values.
  void Set(const std::vector<std::string>& values) {
    std::string error;
    ASSERT_TRUE(board_->Set(values, error)) << error;
  }
  ScenarioBoard scenario_;
  std::shared_ptr<sim::Board> board_;
  std::shared_ptr<sim::PortRecorder> bus_;
  // Declared last so that it is destroyed first: the previous bus is back before the recorder and
  // the board are released.
  std::unique_ptr<ScopedPortBus> scoped_;

  // Starts an empty recording on the same board. The explicit reset matters because make_unique
  // would build the new guard while the old one still stood, and the old one's restore would then
  // run last and displace the new recorder.
  void Record() {
    scoped_.reset();  // put the previous bus back before the next one goes in
    bus_ = std::make_shared<sim::PortRecorder>(board_);
    scoped_ = std::make_unique<ScopedPortBus>(bus_);
  }
};

TEST_F(BoardDriversTest, Lm78ConfiguredAndReadAsTheMonitorDoes) {
  Record();
  Lm78Sensor lm78;
  lm78.SetPort(0x295);
  lm78.SetDivisors(0, 0, 0);
  EXPECT_EQ(bus_->Writes(), (std::vector<PortAccess>{{true, 0x295, 0x47}}));
  EXPECT_EQ(bus_->Accesses().size(), 2u);
  EXPECT_EQ(board_->Stats().lm78DivisorReads, 1u);
  EXPECT_EQ(lm78.GetDivisor(0), 2);  // FANDIV 0xA8: both fields 2
  EXPECT_EQ(lm78.GetDivisor(1), 2);

  // Drops the divisor accesses, so that index 0 below is the first scan's index write.
  bus_->Clear();
  for (int i = 0; i < 4; ++i) lm78.ReadValues();  // RetryLM78 3
  const sim::BoardStats stats = board_->Stats();
  EXPECT_EQ(stats.lm78Scans, 4u);
  EXPECT_EQ(stats.lm78ValueReads, 44u);
  const auto accesses = bus_->Accesses();
  // Four scans of one index write and eleven data reads: 4 * 12 = 48.
  ASSERT_EQ(accesses.size(), 48u);
  EXPECT_EQ(accesses[0], (PortAccess{true, 0x295, 0x60}));
  EXPECT_EQ(accesses[1], (PortAccess{false, 0x296, 175}));
  EXPECT_EQ(accesses[11], (PortAccess{false, 0x296, 255}));

  EXPECT_EQ(lm78.GetTemperature(0), 30.0);
  // Count 0x4B is 75: 1350000 / (75 * 2) = 9000, halved to 4500. Fan 2's count of 112 gives 6026
  // with the remainder dropped, then 3013.
  EXPECT_EQ(lm78.GetFanRpm(0), 4500);
  EXPECT_EQ(lm78.GetFanRpm(1), 3013);
  EXPECT_EQ(lm78.GetFanRpm(2), 0);
  EXPECT_NEAR(lm78.GetP5V(0), 4.9867, 1e-4);
  std::ostringstream dump;
  dump << lm78;
  EXPECT_EQ(dump.str(), "0xAF 0x5E 0xCE 0xBB 0xC8 0xD7 0xCE 0x1E 0x4B 0x70 0xFF ");

  Set({"LM78.FAN2=255", "LM78.TEMP=61"});  // as quensim does while the monitor runs
  lm78.ReadValues();
  EXPECT_EQ(lm78.GetFanRpm(1), 0);
  EXPECT_EQ(lm78.GetTemperature(-5), 56.0);
}

TEST_F(BoardDriversTest, Lm78AtTheWrongPortReadsAFloatingBus) {
  Record();
  Lm78Sensor lm78;
  lm78.SetPort(0x290);
  lm78.SetDivisors(0, 0, 0);
  lm78.ReadValues();
  // An undecoded port reads 0xFF, so each two-bit divisor field comes out as 3.
  EXPECT_EQ(lm78.GetDivisor(0), 3);
  EXPECT_EQ(lm78.GetFanRpm(0), 0);  // count 255
  EXPECT_EQ(lm78.GetTemperature(0), 255.0);
  EXPECT_EQ(board_->Stats().lm78ValueReads, 0u);
}

struct Lm75Case {
  const char* name;
  unsigned char slave;
  // The slave address shifted left with the read bit set: 0x49 becomes 0x93.
  unsigned char addressByte;
  std::vector<std::string> board;
  unsigned char data0, data1;  // what the host receives
  int offset;
  double degrees;
  // The high byte, then the half-degree flag, which is bit 7 of data1: 0x80 gives 0x01, 0x7F gives
  // 0x00.
  const char* dump;
};

TEST_F(BoardDriversTest, Lm75ReadsAsTransactionsOnTheHost) {
  const Lm75Case cases[] = {
      {"cpu", 0x49, 0x93, {}, 0x2D, 0x80, 0, 45.5, "0x2D 0x01 "},
      {"pwr", 0x48, 0x91, {}, 0x26, 0x00, 0, 38.0, "0x26 0x00 "},
      {"low bits", 0x49, 0x93, {"LM75:0x49.RAW=0x2D7F"}, 0x2D, 0x7F, 0, 45.0, "0x2D 0x00 "},
      {"offset", 0x49, 0x93, {}, 0x2D, 0x80, -3, 42.5, "0x2D 0x01 "},
      {"unsigned high byte", 0x48, 0x91, {"LM75:0x48.RAW=0xFF00"}, 0xFF, 0x00, -5, 250.0,
       "0xFF 0x00 "},
      {"negative reads high", 0x48, 0x91, {"LM75:0x48.TEMP=-0.5"}, 0xFF, 0x80, 0, 255.5,
       "0xFF 0x01 "},
      {"other slave", 0x4C, 0x99, {"LM75:0x4C.TEMP=20.5"}, 0x14, 0x80, 0, 20.5, "0x14 0x01 "},
  };
  for (const Lm75Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.board);
    Record();
    SleepLog sleeps;
    Lm75Sensor lm75;
    lm75.Configure(0xE800, c.slave);
    lm75.ReadTemperature();
    // Address, command and start are written, then status 0x02 (done) lets the two data bytes be
    // read; writing 0x02 back clears that status bit for the next transaction.
    const std::vector<PortAccess> expected = {
        {true, 0xE804, c.addressByte}, {true, 0xE803, 0x00}, {true, 0xE802, 0x4C},
        {false, 0xE800, 0x02},         {false, 0xE805, c.data0},
        {false, 0xE806, c.data1},      {true, 0xE800, 0x02}};
    EXPECT_EQ(bus_->Accesses(), expected);
    EXPECT_EQ(sleeps.Sleeps(), std::vector<unsigned>{5});
    // High byte plus half flag plus offset: 45 + 0.5 - 3 = 42.5 in the "offset" case.
    EXPECT_EQ(lm75.GetTemperature(c.offset), c.degrees);
    std::ostringstream dump;
    dump << lm75;
    EXPECT_EQ(dump.str(), c.dump);
    std::string error;
    // The cases share one board; without this the RAW value of "low bits" would still be there for
    // "offset".
    ASSERT_TRUE(board_->Reset(error)) << error;
  }
}

TEST_F(BoardDriversTest, Lm75WithoutASlaveClearsTheDeviceErrorAndKeepsItsReading) {
  Record();
  SleepLog sleeps;
  Lm75Sensor lm75;
  lm75.ReadTemperature();  // 0x49: 45.5
  Set({"LM75:0x49.PRESENT=0"});
  bus_->Clear();
  lm75.ReadTemperature();
  // Status 0x04 lacks the done bit, so the data ports are not read and the earlier 45.5 stays; the
  // final write clears the error.
  const std::vector<PortAccess> expected = {
      {true, 0xE804, 0x93},  {true, 0xE803, 0x00},  {true, 0xE802, 0x4C},
      {false, 0xE800, 0x04}, {false, 0xE800, 0x04}, {true, 0xE800, 0x04}};
  EXPECT_EQ(bus_->Accesses(), expected);
  EXPECT_EQ(lm75.GetTemperature(0), 45.5);
  EXPECT_EQ(board_->Stats().smbusDeviceErrors, 1u);
  EXPECT_EQ(board_->ReadByte(0xE800), 0x00);  // nothing left set on the host
}

TEST_F(BoardDriversTest, Lm75TransactionNotDoneInTimeChangesNothing) {
  Set({"SMBUS.DELAY_MS=60000", "LM75:0x49.TEMP=70"});
  Record();
  SleepLog sleeps;  // returns at once: the host is still busy
  Lm75Sensor lm75;
  lm75.ReadTemperature();
  const std::vector<PortAccess> expected = {
      {true, 0xE804, 0x93},  {true, 0xE803, 0x00}, {true, 0xE802, 0x4C},
      {false, 0xE800, 0x01}, {false, 0xE800, 0x01}};  // busy only: nothing is written
  EXPECT_EQ(bus_->Accesses(), expected);
  // The board holds 70, but the sensor still has its initial zeros.
  EXPECT_EQ(lm75.GetTemperature(0), 0.0);
  EXPECT_EQ(lm75.GetHighByte(), 0);
  EXPECT_EQ(lm75.GetHalfFlag(), 0);
}

TEST_F(BoardDriversTest, Lm75WithTheRealFiveMillisecondWait) {
  Set({"SMBUS.DELAY_MS=1"});
  // No SleepLog here, so the driver's 5 ms wait really passes and outlasts the 1 ms transaction.
  ScopedPortBus scoped(board_);
  Lm75Sensor cpu, pwr;
  pwr.Configure(0xE800, 0x48);
  cpu.ReadTemperature();
  pwr.ReadTemperature();
  EXPECT_EQ(cpu.GetTemperature(0), 45.5);
  EXPECT_EQ(pwr.GetTemperature(0), 38.0);
  EXPECT_EQ(board_->Stats().smbusTransactions, 2u);
}

TEST_F(BoardDriversTest, Lm75AtAHostThatIsNotThereReadsTheFloatingBus) {
  Record();
  SleepLog sleeps;
  Lm75Sensor lm75;
  lm75.Configure(0x10500, 0x49);  // low 16 bits: 0x0500, where nothing decodes
  lm75.ReadTemperature();
  EXPECT_EQ(bus_->Accesses()[0], (PortAccess{true, 0x0504, 0x93}));
  // Both data bytes read 0xFF as well: 255 plus the half flag.
  EXPECT_EQ(lm75.GetTemperature(0), 255.5);  // status 0xFF reads as completed
}

}  // namespace
