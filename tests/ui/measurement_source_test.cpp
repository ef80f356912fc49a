// The measurement pass with what the hwmon backend puts under it: a reading
// source in the place of the chip drivers, shown as it is, and a port bus
// whose SMBus the kernel serialises, on which the SMBus lock is not taken.
#include <gtest/gtest.h>

#include <memory>

#include "monitor/display_texts.h"
#include "monitor/reading_source.h"
#include "sensors/smbus_lock.h"
#include "tests/platform/child_process.h"
#include "tests/ui/status_window_fixture.h"

namespace {

using testing_support::Child;

class FixedSource : public ReadingSource {
 public:
  explicit FixedSource(FieldReadings values) : values_(values) {}
  void Read(FieldReadings& readings) override {
    ++reads;
    readings = values_;
  }
  int reads = 0;

 private:
  FieldReadings values_;
};

// The simulated board as a bus whose SMBus someone else serialises.
class KernelSerialisedBus : public win::PortBus {
 public:
  explicit KernelSerialisedBus(std::shared_ptr<win::PortBus> board) : board_(std::move(board)) {}
  unsigned char ReadByte(unsigned short port) override { return board_->ReadByte(port); }
  void WriteByte(unsigned short port, unsigned char value) override {
    board_->WriteByte(port, value);
  }
  std::unique_ptr<win::BusLock> OpenBusLock() override {
    return std::make_unique<win::SerialisedBusLock>();
  }

 private:
  std::shared_ptr<win::PortBus> board_;
};

class MeasurementSource : public testing_support::StatusWindowTest {
 protected:
  void TearDown() override {
    SetReadingSource(nullptr);
    StatusWindowTest::TearDown();
  }
};

TEST_F(MeasurementSource, AReadingSourceReplacesTheChipsAndIsShownAsItIs) {
  // Offsets and adjustments of the profile belong to the LM78 and LM75 drivers.
  WriteProfile(std::string(kQuietProfile) + "CPUTemp=5\nSYSTemp=-3\nP12V=0\nMonitorDebug=1\n");
  const FieldReadings values = {47.26, std::nullopt, 31.0,  1234.4, 870.6,  0.0,         1.208,
                                1.056, 3.336,        5.02,  std::nullopt, 12.096, -11.994};
  auto source = std::make_shared<FixedSource>(values);
  SetReadingSource(source);
  StatusWindow& w = Open();
  board_->ResetStats();
  ::testing::internal::CaptureStdout();
  ClickMeasure();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // no chip registers to dump
  EXPECT_EQ(source->reads, 1);
  EXPECT_EQ(FormatValuesLine(w.Texts()),
            "CPU=47.3 PWR=* SYS=31.0 Fan1=1234 Fan2=871 Fan3=0 VID=1.21 VTT=1.06 3.3V=3.34 "
            "+5V=5.02 -5V=* +12V=12.10 -12V=-11.99");
  EXPECT_EQ(Field(IDC_CPU), "47.3");
  EXPECT_EQ(Field(IDC_PWR), "*");
  EXPECT_EQ(w.Statistics().CPU.maximum, 47.26f);
  EXPECT_EQ(w.Statistics().SYS.current, 31.0f);
  EXPECT_EQ(board_->Stats().lm78Scans, 0u);  // the drivers did not run
  EXPECT_EQ(board_->Stats().smbusTransactions, 0u);
}

TEST_F(MeasurementSource, OnABusTheKernelSerialisesTheSmbusLockIsNotTaken) {
  win::SetPortBus(std::make_shared<KernelSerialisedBus>(board_));
  // Another program holds the lock for good: a cycle that waited for it would
  // try 50 times for 3 s.
  Child holder([] {
    static SmbusLock lock;
    return lock.Open() == 1 && lock.Acquire(1, 0, 10) == 1;
  });
  ASSERT_TRUE(holder.Ok());
  Open();
  ASSERT_TRUE(SetBoard("LM75:0x49.TEMP=41.0"));
  board_->ResetStats();
  ClickMeasure();
  EXPECT_EQ(Field(IDC_CPU), "41.0");
  EXPECT_EQ(Field(IDC_PWR), "38.0");
  EXPECT_EQ(board_->Stats().smbusTransactions, 2u);
}

}  // namespace
