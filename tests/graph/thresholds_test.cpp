/*
 * Checks the warning lines and the problem text that ReadThresholds gives for a profile written to
 * a temporary folder, and for paths that hold no readable profile.
 */
#include "graph/thresholds.h"

#include <gtest/gtest.h>

#include "graph/series.h"
#include "tests/platform/temp_folder.h"

namespace graph {
namespace {

TEST(ThresholdsTest, TheProfilesWarningKeysAsTheMonitorKeepsThem) {
  testing_support::TempFolder folder;
  const std::string path = folder.File("QUENTOR.INI");
  // WarnPWRTemp 300 is kept as its low 8 bits (44); SYS keeps its default 60;
  // only the watched fan 2 gets a line, at 0 rpm.
  testing_support::WriteFile(path, "[QUENTOR]\nWarnCPUTemp=55\nWarnPWRTemp=300\nWarnFan2=1\nWarnFan3=0\n");
  const ProfileThresholds t = ReadThresholds(path);
  EXPECT_TRUE(t.problem.empty());
  // Three temperature lines plus fan 2; WarnFan3=0 adds none. ASSERT ends the test here on a wrong
  // count, before the indexing below could run past the end.
  ASSERT_EQ(t.lines.size(), 4u);
  EXPECT_EQ(t.lines[0].series, SeriesIndex("CPU"));
  EXPECT_FLOAT_EQ(t.lines[0].value, 55);
  EXPECT_FLOAT_EQ(t.lines[1].value, 44);
  EXPECT_EQ(t.lines[2].series, SeriesIndex("SYS"));
  EXPECT_FLOAT_EQ(t.lines[2].value, 60);
  EXPECT_EQ(t.lines[3].series, SeriesIndex("Fan2"));
  EXPECT_FLOAT_EQ(t.lines[3].value, 0);
}

TEST(ThresholdsTest, AProfileThatCannotBeReadGivesNoLinesAndAReason) {
  testing_support::TempFolder folder;
  EXPECT_FALSE(ReadThresholds(folder.File("missing.ini")).problem.empty());
  // The folder itself is passed as the profile: the path exists but is no file, unlike the missing
  // one above.
  const ProfileThresholds t = ReadThresholds(folder.Path());
  EXPECT_FALSE(t.problem.empty());
  EXPECT_TRUE(t.lines.empty());
}

}  // namespace
}  // namespace graph
