// Readings that are not measurements, in the status window on the simulated
// board: a chip that start-up found absent, and reads that did not reach the
// bus (a lost connection to the gate), and values the backend has no
// measurement for. Their fields show "*" in the window, the history line and
// NetworkData, and raise no warning; start-up's word on the absent chip waits
// until the monitor measures and serves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "platform/ports/port_bus.h"
#include "tests/net/udp_peer.h"
#include "tests/ui/status_window_fixture.h"

namespace {

using testing_support::ReadFile;
using testing_support::StatusWindowTest;

constexpr const char kLm75Box[] = "SMBus 0xe800のアドレス0x48のLM75が応答しません。";

// The board behind a switch: while lost, nothing reaches it (reads give 0xFF,
// writes are dropped) and every operation counts as a failure, as the gate's
// bus does after its connection broke. It can also say that it has no
// measurement for some values (as the kernel's drivers may give none): their
// registers read what the board holds.
class LosableBus : public win::PortBus {
 public:
  explicit LosableBus(std::shared_ptr<win::PortBus> board) : board_(std::move(board)) {}
  unsigned char ReadByte(unsigned short port) override {
    if (!lost) return board_->ReadByte(port);
    ++failures_;
    return 0xFF;
  }
  void WriteByte(unsigned short port, unsigned char value) override {
    if (!lost) return board_->WriteByte(port, value);
    ++failures_;
  }
  std::uint64_t Failures() const override { return failures_; }
  std::uint16_t UnmeasuredLm78Values() const override { return lm78Unmeasured; }
  bool Lm75Unmeasured(unsigned char address) const override { return address == lm75Unmeasured; }
  bool lost = false;
  std::uint16_t lm78Unmeasured = 0;
  unsigned char lm75Unmeasured = 0;  // an address

 private:
  std::shared_ptr<win::PortBus> board_;
  std::uint64_t failures_ = 0;
};

std::string RecordField(const LMDATA& data, const char (LMDATA::*field)[8]) {
  return std::string(data.*field, strnlen(data.*field, 8));
}

class Chips : public StatusWindowTest {
 protected:
  void SetUp() override {
    StatusWindowTest::SetUp();
    history_ = folder_.File("history.log");
  }
  // The profile's lines for a history log without stamps.
  std::string LogLines() const { return "LogDateTime=0\nLogFile=" + history_ + "\n"; }
  std::string history_;
};

// An autostarted monitor with LM75 #1 missing: the box about it opens only
// once the window measures, logs and answers UDP on its own, within one
// MonitorWait and a margin; while it is open nobody has pressed anything.
TEST_F(Chips, TheAbsentChipNoticeComesOnceTheMonitorMeasuresAndServes) {
  SetBoard("LM75:0x48.PRESENT=0");
  app_->SetUdpPort(0);
  WriteProfile("[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\nMonitorWait=200\nAnimeWait=3600000\n"
               "Network=1\nWarnPWRTemp=0\n" + LogLines());

  UdpPeer client;
  bool threadsRan = false;
  bool served = false;
  LMDATA record{};
  headless_->QueueAnswer([&](const win::MessageBoxRecord& box) {
    threadsRan = window_ != nullptr && window_->MeasurementThread() != nullptr;
    // MonitorWait (200 ms) and a margin, the box still open.
    served = headless_->PumpUntil(
        [&] {
          const std::uint16_t port = window_->ServerPort();
          if (ReadFile(history_).empty() || port == 0) return false;
          client.SendTo(port, {1});
          const auto reply = client.Receive(100);
          if (!reply || reply->bytes.size() != sizeof record) return false;
          std::memcpy(&record, reply->bytes.data(), sizeof record);
          return record.CPU[0] != '\0';
        },
        std::chrono::seconds(10));
    EXPECT_EQ(box.text, kLm75Box);
    return win::IDOK;
  });
  StatusWindow& w = Open();
  ASSERT_TRUE(headless_->PumpUntil([&] { return !headless_->MessageBoxes().empty(); }));
  EXPECT_TRUE(threadsRan) << "the box opened before the measurement thread ran";
  EXPECT_TRUE(served) << "nothing measured, logged or served while the box was open";

  EXPECT_EQ(Field(IDC_CPU), "45.5");
  EXPECT_EQ(Field(IDC_PWR), "*");
  EXPECT_EQ(ReadFile(history_), "45.5 * 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\n");
  EXPECT_EQ(RecordField(record, &LMDATA::CPU), "45.5");
  EXPECT_EQ(RecordField(record, &LMDATA::PWR), "*");
  // WarnPWRTemp 0: any temperature would warn, no reading does not.
  EXPECT_EQ(w.WarningState(), 0);
  ASSERT_EQ(headless_->MessageBoxes().size(), 1u);
  // The statistics of the absent module never moved.
  EXPECT_EQ(w.Statistics().PWR.maximum, -127.0f);
}

// The temperature display button (1015) shows no statistics for a chip that
// is not there: its field stays "*" through maxima, minima and current.
TEST_F(Chips, TheDisplayButtonKeepsNoReadingForAnAbsentChip) {
  SetBoard("LM75:0x48.PRESENT=0");
  Open();
  ClickMeasure();
  const char* expected[3][2] = {{"<45.5", "*"}, {">45.5", "*"}, {"45.5", "*"}};
  for (const auto& e : expected) {
    ASSERT_TRUE(headless_->ClickButton(window_->GetSafeHwnd(), IDC_DISPLAYMODE));
    headless_->ProcessPending();
    EXPECT_EQ(Field(IDC_CPU), e[0]);
    EXPECT_EQ(Field(IDC_PWR), e[1]);
  }
}

// The chip comes back where the settings say (here: the board's LM75 put in
// place); the settings' reload asks the chips again and reads it.
TEST_F(Chips, AReloadAsksTheChipsAgain) {
  SetBoard("LM75:0x48.PRESENT=0");
  StatusWindow& w = Open();
  ClickMeasure();
  EXPECT_EQ(Field(IDC_PWR), "*");
  EXPECT_FALSE(w.Chips().lm75[1]);
  ASSERT_EQ(headless_->MessageBoxes().size(), 1u);  // start-up's box

  SetBoard("LM75:0x48.PRESENT=1");
  SetBoard("LM75:0x48.TEMP=38.0");
  ASSERT_TRUE(headless_->ClickButton(w.GetSafeHwnd(), IDC_RELOAD));
  headless_->ProcessPending();
  EXPECT_TRUE(w.Chips().lm75[1]);
  ClickMeasure();
  EXPECT_EQ(Field(IDC_PWR), "38.0");
  EXPECT_EQ(headless_->MessageBoxes().size(), 1u);  // the reload found nothing to say

  SetBoard("LM75:0x48.PRESENT=0");
  ASSERT_TRUE(headless_->ClickButton(w.GetSafeHwnd(), IDC_RELOAD));
  headless_->ProcessPending();
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, kLm75Box);
  ClickMeasure();
  EXPECT_EQ(Field(IDC_PWR), "*");
}

// Reads that do not reach the bus: every field shows "*" for those cycles,
// the statistics stay, no warning is raised even with limits that 0xFF taken
// for values would reach; the next cycle that reaches the bus reads again.
TEST_F(Chips, ReadsThatDoNotReachTheBusAreNoReadings) {
  WriteProfile(std::string(kQuietProfile) + "Network=1\nWarnCPUTemp=70\nWarnSYSTemp=70\n"
               "WarnFan1=1\nWarnFan2=1\n" + LogLines());
  app_->SetUdpPort(0);
  auto bus = std::make_shared<LosableBus>(board_);
  win::SetPortBus(bus);
  StatusWindow& w = Open();
  ClickMeasure();
  ASSERT_EQ(Field(IDC_CPU), "45.5");
  const float cpuMaximum = w.Statistics().CPU.maximum;

  bus->lost = true;
  SetBoard("LM75:0x49.TEMP=80");  // would be a new maximum, and a warning
  ClickMeasure();
  ClickMeasure();
  EXPECT_EQ(FormatValuesLine(w.Texts()),
            "CPU=* PWR=* SYS=* Fan1=* Fan2=* Fan3=* VID=* VTT=* 3.3V=* +5V=* -5V=* +12V=* -12V=*");
  EXPECT_EQ(Field(IDC_SYS), "*");
  EXPECT_EQ(RecordField(w.NetworkData(), &LMDATA::SYS), "*");
  EXPECT_EQ(RecordField(w.NetworkData(), &LMDATA::Fan1), "*");
  EXPECT_EQ(w.Statistics().CPU.maximum, cpuMaximum);
  EXPECT_EQ(w.WarningState(), 0);
  EXPECT_TRUE(headless_->MessageBoxes().empty());
  // The button shows the real extremes, and no current value.
  for (const char* cpu : {"<45.5", ">45.5", "*"}) {
    ASSERT_TRUE(headless_->ClickButton(w.GetSafeHwnd(), IDC_DISPLAYMODE));
    headless_->ProcessPending();
    EXPECT_EQ(Field(IDC_CPU), cpu);
  }

  bus->lost = false;
  ClickMeasure();
  EXPECT_EQ(Field(IDC_CPU), "80.0");
  EXPECT_EQ(Field(IDC_SYS), "30.0");
  EXPECT_EQ(w.WarningState(), 1);  // a real reading warns as always
  EXPECT_EQ(ReadFile(history_),
            "45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\n"
            "* * * * * * * * * *\n"
            "* * * * * * * * * *\n"
            "80.0 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\n");
}

// Values that the backend has no measurement for show "*" field by field in
// the window, the history line and NetworkData, raise no warning even with
// limits that any number would reach, and feed no statistics: the display
// button shows their extremes as before any measurement. The other fields
// read as always, and a value the backend later measures is read.
TEST_F(Chips, ValuesTheBackendHasNoMeasurementForAreNoReadings) {
  WriteProfile(std::string(kQuietProfile) + "Network=1\nWarnPWRTemp=0\nWarnSYSTemp=0\n"
               "WarnFan2=1\n" + LogLines());
  app_->SetUdpPort(0);
  auto bus = std::make_shared<LosableBus>(board_);
  bus->lm78Unmeasured = 1u << 0 | 1u << 7 | 1u << 9;  // IN0 (VID), the temperature (SYS), fan 2
  bus->lm75Unmeasured = 0x48;                          // PWR
  SetBoard("LM78.FAN2=255");  // a stopped fan: a warning if it were a reading
  win::SetPortBus(bus);
  StatusWindow& w = Open();
  ClickMeasure();
  ClickMeasure();
  EXPECT_EQ(FormatValuesLine(w.Texts()),
            "CPU=45.5 PWR=* SYS=* Fan1=4500 Fan2=* Fan3=0 VID=* VTT=1.50 3.3V=3.30 +5V=5.01 "
            "-5V=-4.99 +12V=12.00 -12V=-12.02");
  EXPECT_EQ(Field(IDC_SYS), "*");
  EXPECT_EQ(Field(IDC_VID), "*");
  EXPECT_EQ(RecordField(w.NetworkData(), &LMDATA::PWR), "*");
  EXPECT_EQ(RecordField(w.NetworkData(), &LMDATA::Fan2), "*");
  EXPECT_EQ(RecordField(w.NetworkData(), &LMDATA::VTT), "1.50");
  EXPECT_FALSE(w.Statistics().SYS.measured);
  EXPECT_FALSE(w.Statistics().PWR.measured);
  EXPECT_EQ(w.WarningState(), 0);
  EXPECT_TRUE(headless_->MessageBoxes().empty());
  const char* expected[3][3] = {
      {"<45.5", "<-127.0", "<-127.0"}, {">45.5", ">128.0", ">128.0"}, {"45.5", "*", "*"}};
  for (const auto& e : expected) {
    ASSERT_TRUE(headless_->ClickButton(w.GetSafeHwnd(), IDC_DISPLAYMODE));
    headless_->ProcessPending();
    EXPECT_EQ(Field(IDC_CPU), e[0]);
    EXPECT_EQ(Field(IDC_PWR), e[1]);
    EXPECT_EQ(Field(IDC_SYS), e[2]);
  }

  bus->lm78Unmeasured = 0;
  bus->lm75Unmeasured = 0;
  ClickMeasure();
  EXPECT_EQ(Field(IDC_SYS), "30.0");
  EXPECT_EQ(Field(IDC_PWR), "38.0");
  EXPECT_EQ(Field(IDC_VID), "2.80");
  EXPECT_EQ(w.Statistics().SYS.maximum, 30.0f);
  EXPECT_EQ(w.WarningState(), 1);  // real readings warn as always
  EXPECT_EQ(ReadFile(history_),
            "45.5 * * * 1.50 3.30 5.01 -4.99 12.00 -12.02\n"
            "45.5 * * * 1.50 3.30 5.01 -4.99 12.00 -12.02\n"
            "45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\n");
}

}  // namespace
