// The measurement pass of the status window on the simulated board, through
// the headless backend: the thirteen texts in their formats and fields, the
// reads of the chips, the statistics, NetworkData, the MonitorDebug dump and
// the history line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/status_window_fixture.h"

namespace {

using testing_support::kBoardLine;
using testing_support::ReadFile;
using testing_support::StatusWindowTest;

// Most tests here share one order: write the profile, Open the window, change the board if needed,
// ClickMeasure for one cycle, then compare fields, statistics, NetworkData or files. The expected
// values come from the fixture's default board unless SetBoard changes it.
class Measurement : public StatusWindowTest {};

// Network=1 matters here: the record must be zero because no cycle has run, not because the
// network is off.
TEST_F(Measurement, BeforeTheFirstCycleTextsAreStarsAndNetworkDataIsZero) {
  WriteProfile(std::string(kQuietProfile) + "Network=1\n");
  // Set before Open. Port 0 lets the kernel pick a free UDP port, so a port already in use cannot
  // disturb the test.
  app_->SetUdpPort(0);
  StatusWindow& w = Open();
  EXPECT_EQ(FormatValuesLine(w.Texts()),
            "CPU=* PWR=* SYS=* Fan1=* Fan2=* Fan3=* VID=* VTT=* 3.3V=* +5V=* -5V=* +12V=* -12V=*");
  const LMDATA data = w.NetworkData();
  const unsigned char zero[sizeof data] = {};
  // Compares the whole record byte by byte, so a stray character behind a terminator would fail
  // too.
  EXPECT_EQ(std::memcmp(&data, zero, sizeof data), 0);
}

TEST_F(Measurement, OneCycleShowsTheThirteenTextsInTheirFields) {
  StatusWindow& w = Open();
  std::vector<std::string> lines;
  // The listener collects one line per call, so the size check below also proves that a cycle
  // reports its values exactly once.
  w.SetValuesListener([&](const DisplayTexts& t) { lines.push_back(FormatValuesLine(t)); });
  ClickMeasure();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], kBoardLine);
  const std::pair<int, const char*> fields[] = {
      {IDC_CPU, "45.5"},   {IDC_PWR, "38.0"},  {IDC_SYS, "30.0"},   {IDC_FAN1, "4500"},
      {IDC_FAN2, "3013"},  {IDC_FAN3, "0"},    {IDC_VID, "2.80"},   {IDC_VTT, "1.50"},
      {IDC_P33V, "3.30"},  {IDC_P5V, "5.01"},  {IDC_M5V, "-4.99"},  {IDC_P12V, "12.00"},
      {IDC_M12V, "-12.02"}};
  for (const auto& [id, text] : fields) EXPECT_EQ(Field(id), text) << "control " << id;
}

// One row sets one board register and at most one profile key, then names the single field whose
// text must follow from them.
struct FormatCase {
  const char* name;
  const char* board;    // one assignment of the board
  const char* profile;  // extra profile lines
  int control;
  const char* text;
};

// The LM75 rows show the raw word: the high byte holds whole degrees and bit 7 the half, so 0x2D80
// gives 45.5 and 0x2D7F gives 45.0. An offset of -1 counts as none, while -2 turns 38.0 into 36.0.
// In the fan row, 1350000 / 254 / 3 / 2 = 885.8 shows as 885: cut off, not rounded.
const FormatCase kFormats[] = {
    {"lm75_half_degree", "LM75:0x49.RAW=0x2D80", "", IDC_CPU, "45.5"},
    {"lm75_whole_degree", "LM75:0x49.RAW=0x2D7F", "", IDC_CPU, "45.0"},
    {"lm75_high_byte_unsigned", "LM75:0x49.RAW=0xFF80", "", IDC_CPU, "255.5"},
    {"lm75_offset", "LM75:0x48.TEMP=38.0", "PWRTemp=-2\n", IDC_PWR, "36.0"},
    {"lm75_offset_minus_one_is_zero", "LM75:0x49.TEMP=45.5", "CPUTemp=-1\n", IDC_CPU, "45.5"},
    {"sys_offset", "LM78.TEMP=0xFF", "SYSTemp=-5\n", IDC_SYS, "250.0"},
    {"vid_top", "LM78.IN0=255", "", IDC_VID, "4.08"},
    {"p5v_rounds", "LM78.IN3=187", "", IDC_P5V, "4.99"},
    {"p12v_exact", "LM78.IN4=200", "", IDC_P12V, "12.00"},
    {"m12v", "LM78.IN5=215", "", IDC_M12V, "-11.97"},
    {"m12v_zero_has_no_sign", "LM78.IN5=0", "", IDC_M12V, "0.00"},
    {"m5v", "LM78.IN6=206", "", IDC_M5V, "-4.99"},
    {"p5v_adjusted", "LM78.IN3=188", "P5V=100\n", IDC_P5V, "4.85"},
    {"fan_divided_then_halved", "LM78.FAN3=254", "DivisorFan3=3\n", IDC_FAN3, "885"},
    {"fan_no_pulses", "LM78.FAN1=255", "", IDC_FAN1, "0"},
};

class Formats : public StatusWindowTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Formats, TextOfTheField) {
  const FormatCase& c = GetParam();
  WriteProfile(std::string(kQuietProfile) + c.profile);
  ASSERT_TRUE(SetBoard(c.board));
  Open();
  ClickMeasure();
  EXPECT_EQ(Field(c.control), c.text);
}

// The row's name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Formats, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

// The counts are extra reads on top of the first one, so 0 still reads the chip once.
struct RetryCase {
  int retryLm78;
  int retryLm75;
};
class Retries : public StatusWindowTest, public ::testing::WithParamInterface<RetryCase> {};

// Counted on the board: one LM78 scan per ReadValues, one SMBus transaction
// per ReadTemperature of each LM75.
TEST_P(Retries, ChipsAreReadRetryPlusOneTimes) {
  const RetryCase& c = GetParam();
  WriteProfile(std::string(kQuietProfile) + "RetryLM78=" + std::to_string(c.retryLm78) +
               "\nRetryLM75=" + std::to_string(c.retryLm75) + "\n");
  Open();
  // Clears what start-up may have read, so the counters below cover this one cycle alone.
  board_->ResetStats();
  ClickMeasure();
  const sim::BoardStats stats = board_->Stats();
  EXPECT_EQ(stats.lm78Scans, static_cast<std::uint64_t>(c.retryLm78 + 1));
  // Two LM75 modules, each read retry + 1 times: RetryLM75=2 gives 2 * 3 = 6 transactions.
  EXPECT_EQ(stats.smbusTransactions, static_cast<std::uint64_t>(2 * (c.retryLm75 + 1)));
  EXPECT_EQ(stats.smbusDeviceErrors, 0u);
  EXPECT_EQ(Field(IDC_CPU), "45.5");
}

// The last row uses different counts for the two chips (2 scans, 6 transactions), so mixing up the
// two keys would fail.
INSTANTIATE_TEST_SUITE_P(Table, Retries,
                         ::testing::Values(RetryCase{0, 0}, RetryCase{3, 0}, RetryCase{1, 2}));

// Both spellings, 0xFF and -1, switch a module off. It then reads as 0.0 without any bus traffic,
// and its extremes become 0 instead of staying at their start values of -127 and 128.
TEST_F(Measurement, BothLm75OffReadZeroWithZeroStatistics) {
  WriteProfile(std::string(kQuietProfile) + "Port0LM75=0xFF\nPort1LM75=-1\n");
  StatusWindow& w = Open();
  board_->ResetStats();
  for (int i = 0; i < 2; ++i) {
    ClickMeasure();
    EXPECT_EQ(Field(IDC_CPU), "0.0");
    EXPECT_EQ(Field(IDC_PWR), "0.0");
  }
  EXPECT_EQ(board_->Stats().smbusTransactions, 0u);
  for (const TemperatureStats* s : {&w.Statistics().CPU, &w.Statistics().PWR}) {
    EXPECT_EQ(s->current, 0.0f);
    EXPECT_EQ(s->maximum, 0.0f);
    EXPECT_EQ(s->minimum, 0.0f);
  }
  EXPECT_EQ(Field(IDC_SYS), "30.0");  // the LM78 is still read
}

TEST_F(Measurement, StatisticsStartAtTheFirstReadingAndFollowTheExtremes) {
  StatusWindow& w = Open();
  // A reference, so the checks below see each later cycle without asking again. Exact float
  // comparison works because whole and half degrees have exact binary forms.
  const TemperatureStatistics& st = w.Statistics();
  // The start values lie beyond the readings used here, so the first reading replaces both the
  // maximum and the minimum.
  EXPECT_EQ(st.CPU.maximum, -127.0f);
  EXPECT_EQ(st.CPU.minimum, 128.0f);
  ClickMeasure();
  EXPECT_EQ(st.CPU.maximum, 45.5f);
  EXPECT_EQ(st.CPU.minimum, 45.5f);
  EXPECT_EQ(st.PWR.maximum, 38.0f);
  EXPECT_EQ(st.SYS.minimum, 30.0f);

  // CPU rises from 45.5 to 52.5 and must move only its maximum; SYS falls from 30 to 25 and must
  // move only its minimum.
  ASSERT_TRUE(SetBoard("LM75:0x49.TEMP=52.5"));
  ASSERT_TRUE(SetBoard("LM78.TEMP=25"));
  ClickMeasure();
  EXPECT_EQ(st.CPU.current, 52.5f);
  EXPECT_EQ(st.CPU.maximum, 52.5f);
  EXPECT_EQ(st.CPU.minimum, 45.5f);
  EXPECT_EQ(st.SYS.maximum, 30.0f);
  EXPECT_EQ(st.SYS.minimum, 25.0f);

  ASSERT_TRUE(SetBoard("LM75:0x49.TEMP=40.0"));
  ClickMeasure();
  EXPECT_EQ(st.CPU.maximum, 52.5f);
  EXPECT_EQ(st.CPU.minimum, 40.0f);
  EXPECT_EQ(Field(IDC_CPU), "40.0");
}

TEST_F(Measurement, AModuleWithoutItsLockKeepsItsPreviousValue) {
  StatusWindow& w = Open();
  // This cycle gives the module the 38.0 that it must repeat once its lock is gone.
  ClickMeasure();
  // As when the lock could not be opened at start-up: Acquire fails at once.
  w.Lm75(1).Lock().Close();
  // A value far from 38.0, so an actual read of the chip would show in both the field and the
  // maximum.
  ASSERT_TRUE(SetBoard("LM75:0x48.TEMP=70.0"));
  board_->ResetStats();
  ClickMeasure();
  EXPECT_EQ(Field(IDC_PWR), "38.0");
  EXPECT_EQ(w.Statistics().PWR.maximum, 38.0f);
  EXPECT_EQ(board_->Stats().smbusTransactions, 1u);  // LM75 #0 only
}

// Without its lock from the start, a module has no reading to repeat: its
// text is no reading ("*"), not the 0.0 of statistics that never had one.
TEST_F(Measurement, AModuleWithoutItsLockBeforeItsFirstReadingShowsNoReading) {
  StatusWindow& w = Open();
  w.Lm75(1).Lock().Close();
  ClickMeasure();
  EXPECT_EQ(Field(IDC_PWR), "*");
  EXPECT_EQ(Field(IDC_CPU), "45.5");
  EXPECT_FALSE(w.Statistics().PWR.measured);
}

TEST_F(Measurement, ACycleEndsTheMaximaDisplay) {
  StatusWindow& w = Open();
  ClickMeasure();
  ASSERT_TRUE(headless_->ClickButton(w.GetSafeHwnd(), IDC_DISPLAYMODE));
  headless_->ProcessPending();
  EXPECT_EQ(w.DisplayMode(), 1);
  // After a single cycle the maximum equals the current value, so only the "<" tells the two
  // displays apart.
  EXPECT_EQ(Field(IDC_CPU), "<45.5");
  ClickMeasure();
  EXPECT_EQ(w.DisplayMode(), 0);
  EXPECT_EQ(Field(IDC_CPU), "45.5");
  EXPECT_EQ(w.Texts().CPU.Get(), "45.5");
}

// Takes all eight bytes, zeros included; building the string from the pointer alone would stop at
// the first zero and hide leftovers. The array reference accepts only fields of exactly eight
// characters.
std::string Bytes(const char (&field)[8]) { return std::string(field, 8); }

// The longer text comes first on purpose: "45.5" copied over "255.5" without clearing the field
// would leave "45.55".
TEST_F(Measurement, NetworkDataFieldsAreZeroPaddedAlsoAfterALongerText) {
  WriteProfile(std::string(kQuietProfile) + "Network=1\nNetworkIcon=0\n");
  app_->SetUdpPort(0);
  StatusWindow& w = Open();
  ASSERT_TRUE(SetBoard("LM75:0x49.RAW=0xFF80"));  // 255.5
  ClickMeasure();
  EXPECT_EQ(Bytes(w.NetworkData().CPU), std::string("255.5") + std::string(3, '\0'));
  ASSERT_TRUE(SetBoard("LM75:0x49.TEMP=45.5"));
  ClickMeasure();
  const LMDATA d = w.NetworkData();
  EXPECT_EQ(Bytes(d.CPU), "45.5" + std::string(4, '\0'));
  EXPECT_EQ(Bytes(d.M12V), "-12.02" + std::string(2, '\0'));
  EXPECT_EQ(Bytes(d.Fan1), "4500" + std::string(4, '\0'));  // fans after the voltages
  EXPECT_EQ(Bytes(d.Fan3), "0" + std::string(7, '\0'));
}

TEST_F(Measurement, WithNetworkOffNetworkDataStaysZero) {
  StatusWindow& w = Open();
  ClickMeasure();
  // A second cycle checks that the record stays untouched on later passes as well.
  ClickMeasure();
  const LMDATA data = w.NetworkData();
  const unsigned char zero[sizeof data] = {};
  EXPECT_EQ(std::memcmp(&data, zero, sizeof data), 0);
}

TEST_F(Measurement, MonitorDebugWritesOneLineOfFifteenRegisters) {
  WriteProfile(std::string(kQuietProfile) + "MonitorDebug=1\n");
  Open();
  ::testing::internal::CaptureStdout();
  // Two cycles must print two identical lines. The blank before the newline is part of the
  // expected text.
  ClickMeasure();
  ClickMeasure();
  const std::string out = ::testing::internal::GetCapturedStdout();
  // LM75 #0 45.5 (0x2D, half 1), LM75 #1 38.0, then IN0..IN6, TEMP, FAN1..3.
  const std::string line =
      "0x2D 0x01 0x26 0x00 0xAF 0x5E 0xCE 0xBC 0xC8 0xD8 0xCE 0x1E 0x4B 0x70 0xFF \n";
  EXPECT_EQ(out, line + line);
}

TEST_F(Measurement, WithoutMonitorDebugNothingGoesToStandardOutput) {
  Open();
  ::testing::internal::CaptureStdout();
  ClickMeasure();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(Measurement, HistoryLineHoldsTheTemperaturesAndVoltagesButNoFans) {
  const std::string log = folder_.File("history.log");
  // LogDateTime=0 keeps the date and time out of the line, so that it can be compared as fixed
  // text.
  WriteProfile(std::string(kQuietProfile) + "LogFile=" + log + "\nLogDateTime=0\n");
  StatusWindow& w = Open();
  ClickMeasure();
  const std::string expected = "45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02";
  EXPECT_EQ(w.HistoryLine(), expected);
  ClickMeasure();
  // The second cycle appends to the file instead of replacing it. The newline belongs to the file,
  // not to HistoryLine.
  EXPECT_EQ(ReadFile(log), expected + "\n" + expected + "\n");
  EXPECT_TRUE(headless_->MessageBoxes().empty());
}

// LogFile=/dev/null keeps the log switched on and throws its lines away: no
// cycle reports a failure.
TEST_F(Measurement, AHistoryOnACharacterDeviceIsWrittenWithoutError) {
  WriteProfile(std::string(kQuietProfile) + "LogFile=/dev/null\n");
  Open();
  ClickMeasure();
  ClickMeasure();
  EXPECT_TRUE(headless_->MessageBoxes().empty());
  EXPECT_EQ(Field(IDC_CPU), "45.5");
}

// A folder that does not exist; a FIFO without a reader, whose open would wait
// for one for ever and keep the window from any other work.
TEST_F(Measurement, AHistoryFileThatCannotBeOpenedIsReportedOnEveryCycle) {
  const std::string fifo = folder_.File("fifo.log");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string names[] = {folder_.File("no/such/folder/h.log"), fifo};
  for (const std::string& name : names) {
    WriteProfile(std::string(kQuietProfile) + "LogFile=" + name + "\n");
    // The window is closed and opened again so that it starts with the profile just written; in
    // the first round nothing is open yet.
    Close();
    Open();
    ClickMeasure();
    ClickMeasure();
  }
  const auto boxes = headless_->MessageBoxes();
  // The boxes of both windows add up: two file names times two cycles. A failure reported only
  // once per window would give 2.
  ASSERT_EQ(boxes.size(), 4u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.text, "履歴ファイルのオープンに失敗しました。");
    EXPECT_EQ(box.title, "エラー情報");
    // 0x10 is the Win32 MB_ICONERROR style with a plain OK button.
    EXPECT_EQ(box.type, 0x10u);
  }
  EXPECT_EQ(Field(IDC_CPU), "45.5");  // the rest of the cycle ran
}

}  // namespace
