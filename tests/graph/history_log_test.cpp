/*
 * Feeds log text to ParseHistoryLog, and real files to ReadHistoryLog, then checks the samples,
 * the counts of lines left out and the one-line report DescribeLog makes of them. Stamps in a log
 * are wall-clock times, so the fixture sets the process time zone to UTC before each test and puts
 * the old one back afterwards. Input that is only partly readable still yields its good samples.
 */
#include "graph/history_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "tests/platform/temp_folder.h"

namespace graph {
namespace {

// The test's own time zone, set for the process and undone afterwards.
class ZoneTest : public ::testing::Test {
 protected:
  // tzset makes the C library take up the changed variable; without it, later time conversions
  // might go on with the old zone.
  void SetZone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  void SetUp() override {
    const char* old = std::getenv("TZ");
    hadZone_ = old != nullptr;
    // The text is copied because the pointer from getenv may no longer be valid once SetZone
    // changes the variable.
    if (hadZone_) oldZone_ = old;
    SetZone("UTC0");
  }
  void TearDown() override {
    // A variable that was absent must be removed again, since setting it to empty text could
    // select another zone than the system's default.
    if (hadZone_) {
      ::setenv("TZ", oldZone_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  bool hadZone_ = false;
  std::string oldZone_;
};

// Ten values in the order the log holds them: CPU comes first, PWR second, +5V seventh and -12V
// last.
constexpr char kValues[] = "45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02";
// 2026-12-30 10:00:00 UTC.
constexpr TimeMs kTen = 1798624800000;

using HistoryLogTest = ZoneTest;

TEST_F(HistoryLogTest, ReadsStampedLinesAsLocalTime) {
  const std::string text = std::string("26/12/30 10:00:00  ") + kValues + "\n26/12/30 10:00:02  46.0 " +
                           "38.5 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\r\n";
  LogContents log = ParseHistoryLog(text);
  ASSERT_EQ(log.samples.size(), 2u);
  EXPECT_EQ(log.samples[0].time, kTen);
  EXPECT_EQ(log.samples[1].time, kTen + 2000);
  EXPECT_FLOAT_EQ(log.samples[0].values[SeriesIndex("CPU")], 45.5f);
  EXPECT_FLOAT_EQ(log.samples[1].values[SeriesIndex("PWR")], 38.5f);
  EXPECT_FLOAT_EQ(log.samples[0].values[SeriesIndex("-12V")], -12.02f);
  EXPECT_FLOAT_EQ(log.samples[0].values[SeriesIndex("+5V")], 5.01f);
  EXPECT_FALSE(log.samples[0].Has(SeriesIndex("Fan1")));  // fans are not logged
  EXPECT_EQ(log.unreadable + log.unstamped, 0);
  EXPECT_EQ(DescribeLog("h.log", log), "");

  // The sign in JST-9 follows POSIX, which counts hours west of Greenwich, so this is UTC+9: 10:00
  // there is 01:00 UTC, 32400000 ms before kTen.
  SetZone("JST-9");  // the same wall clock is nine hours earlier in UTC
  log = ParseHistoryLog(text);
  ASSERT_EQ(log.samples.size(), 2u);
  EXPECT_EQ(log.samples[0].time, kTen - 9 * 3600 * 1000);
}

TEST_F(HistoryLogTest, BadLinesAreCountedAndTheRestIsUsed) {
  const std::string good = std::string("26/12/30 10:00:00  ") + kValues + "\n";
  const char* const bad[] = {
      "garbage\n",
      "26/12/30 10:00:01  45.5 38.0\n",                                                  // too few
      "26/12/30 10:00:01  45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02 7\n",   // too many
      "26/12/30 10:00:01  45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 x\n",          // no number
      "26/02/31 10:00:01  45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\n",     // 31 February
      "26/12/30 25:00:01  45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\n",     // hour 25
      "26/13/30 10:00:01  45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\n",     // month 13
      "\xff\xfe\x01\n",
  };
  std::string text = good;
  for (const char* b : bad) text += b;
  text += "\n   \n";  // blank lines are no lines
  text += std::string("26/12/30 10:00:04  ") + kValues;  // the last line without its line end
  const LogContents log = ParseHistoryLog(text);
  EXPECT_EQ(log.samples.size(), 2u);
  EXPECT_EQ(log.unreadable, static_cast<long>(std::size(bad)));
  EXPECT_EQ(log.lines, static_cast<long>(std::size(bad)) + 2);
  EXPECT_EQ(log.firstUnused, 2);
  EXPECT_EQ(DescribeLog("h.log", log),
            "quengraph: h.log: 8 of 10 lines could not be read (the first is line 2); the other lines are "
            "plotted");
}

TEST_F(HistoryLogTest, ALogWithoutStampsIsReportedInOneLine) {
  // LogDateTime 0, 1 and 2: the text alone, the date alone, the time alone.
  const std::string text = std::string(kValues) + "\n26/12/30  " + kValues + "\n10:00:00  " + kValues + "\n";
  const LogContents log = ParseHistoryLog(text);
  EXPECT_TRUE(log.samples.empty());
  EXPECT_EQ(log.unstamped, 3);
  const std::string line = DescribeLog("plain.log", log);
  EXPECT_EQ(line,
            "quengraph: plain.log: the lines have no date and time stamps (LogDateTime=3 writes them); "
            "lines not plotted: 3");
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST_F(HistoryLogTest, KeepsTheLastSevenDaysInTimeOrderAndTakesUnplacedFields) {
  std::string text;
  // Eight days, one line every 12 hours, written newest first.
  for (int half = 16; half >= 0; --half) {
    // half counts 12-hour steps from 22 December 00:00: 16 gives the 30th at 00:00 and 15 the 29th
    // at 12:00, so the 17 lines run backwards in time.
    const int day = 22 + half / 2;
    char line[128];
    std::snprintf(line, sizeof line, "26/12/%02d %02d:00:00  * 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\n",
                  day, half % 2 == 0 ? 0 : 12);
    text += line;
  }
  const LogContents log = ParseHistoryLog(text);
  ASSERT_FALSE(log.samples.empty());
  EXPECT_EQ(log.unreadable, 0);
  EXPECT_EQ(log.samples.back().time - log.samples.front().time, kKeptMs);
  // Seven days hold 14 steps of 12 hours and both ends are kept, so 15 samples remain; the two
  // lines of 22 December fall out.
  EXPECT_EQ(log.samples.size(), 15u);
  for (std::size_t i = 1; i < log.samples.size(); ++i) EXPECT_LT(log.samples[i - 1].time, log.samples[i].time);
  EXPECT_FALSE(log.samples[0].Has(SeriesIndex("CPU")));  // "*": no value, not 0
  EXPECT_TRUE(log.samples[0].Has(SeriesIndex("PWR")));
}

TEST_F(HistoryLogTest, AFileThatCannotBeReadIsOneLine) {
  testing_support::TempFolder folder;
  const LogContents missing = ReadHistoryLog(folder.File("none.log"));
  EXPECT_FALSE(missing.problem.empty());
  EXPECT_EQ(DescribeLog("none.log", missing).rfind("quengraph: none.log: cannot be read (", 0), 0u);
  // On POSIX systems a folder can often be opened for reading and fails only at the first read, so
  // this covers an error other than a missing file.
  const LogContents folderLog = ReadHistoryLog(folder.Path());
  EXPECT_FALSE(folderLog.problem.empty());
  testing_support::WriteFile(folder.File("h.log"), std::string("26/12/30 10:00:00  ") + kValues + "\n");
  EXPECT_EQ(ReadHistoryLog(folder.File("h.log")).samples.size(), 1u);
}

}  // namespace
}  // namespace graph
