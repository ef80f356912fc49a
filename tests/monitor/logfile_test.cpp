// LOGFILE: stamps under a controlled clock, the enable switch, the name copy,
// standard output without a name, and write failures reported as -1.
#include "monitor/logfile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "tests/platform/file_size_limit.h"
#include "tests/platform/temp_folder.h"

namespace {

using testing_support::Exists;
using testing_support::FileSizeLimit;
using testing_support::ReadFile;
using testing_support::TempFolder;

// The clock of the lines: a local calendar time chosen by the test.
std::time_t fixedTime = 0;
std::time_t FixedClock(std::time_t* out) {
  if (out != nullptr) *out = fixedTime;
  return fixedTime;
}
void SetLocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  fixedTime = std::mktime(&tm);
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.Path().empty());
    log.SetClock(&FixedClock);
    ASSERT_EQ(log.SetName(path.c_str()), 0);
  }
  TempFolder dir;
  std::string path = dir.File("history.log");
  LOGFILE log;
};

TEST_F(LogFileTest, StampFormats) {
  struct Case {
    unsigned char stamp;
    int year, month, day, hour, minute, second;
    const char* line;
  };
  const Case cases[] = {
      {3, 1999, 12, 31, 14, 5, 9, "99/12/31 14:05:09  45.5 38.0\n"},
      {3, 2000, 1, 1, 0, 0, 0, "00/01/01 00:00:00  45.5 38.0\n"},
      {1, 2007, 3, 4, 23, 59, 58, "07/03/04  45.5 38.0\n"},
      {2, 2007, 3, 4, 23, 59, 58, "23:59:58  45.5 38.0\n"},
      {0, 2007, 3, 4, 23, 59, 58, "45.5 38.0\n"},
      {4, 2007, 3, 4, 23, 59, 58, "45.5 38.0\n"},
      {255, 2007, 3, 4, 23, 59, 58, "45.5 38.0\n"},
  };
  std::string expected;
  for (const Case& c : cases) {
    SetLocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
    log.SetDateTime(c.stamp);
    ASSERT_EQ(log.Write("45.5 38.0"), 0);
    expected += c.line;
    EXPECT_EQ(ReadFile(path), expected) << "stamp " << int{c.stamp};
  }
}

TEST_F(LogFileTest, DisabledTouchesNoFile) {
  log.Disable();
  EXPECT_EQ(log.Write("x"), 0);
  EXPECT_FALSE(Exists(path));
  LOGFILE fresh;  // never named
  fresh.Disable();
  testing::internal::CaptureStdout();
  EXPECT_EQ(fresh.Write("x"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  log.Enable();
  EXPECT_EQ(log.Write("x"), 0);
  EXPECT_EQ(ReadFile(path), "x\n");
}

TEST_F(LogFileTest, FileIsOpenedPerLineAndCreatedAgain) {
  ASSERT_EQ(log.Write("one"), 0);
  ASSERT_EQ(::unlink(path.c_str()), 0);  // deleted while the monitor runs
  ASSERT_EQ(log.Write("two"), 0);
  EXPECT_EQ(ReadFile(path), "two\n");
}

TEST_F(LogFileTest, NameIsCopiedAndEmptyNameGoesToStandardOutput) {
  std::string name = dir.File("copy.log");
  ASSERT_EQ(log.SetName(name.c_str()), 0);
  name.replace(name.size() - 8, 8, "else.log");  // the caller's buffer changes afterwards
  ASSERT_EQ(log.Write("kept"), 0);
  EXPECT_EQ(ReadFile(dir.File("copy.log")), "kept\n");

  EXPECT_EQ(log.SetName(""), -1);  // leaves no name
  EXPECT_EQ(log.SetName(nullptr), -1);
  log.Enable();
  SetLocalTime(1999, 12, 31, 14, 5, 9);
  log.SetDateTime(2);
  testing::internal::CaptureStdout();
  EXPECT_EQ(log.Write("to stdout"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "14:05:09  to stdout\n");
  EXPECT_EQ(ReadFile(dir.File("copy.log")), "kept\n");

  ASSERT_EQ(log.SetName(path.c_str()), 0);
  log.SetName();  // cleared: standard output again
  testing::internal::CaptureStdout();
  EXPECT_EQ(log.Write("again"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "14:05:09  again\n");
  EXPECT_FALSE(Exists(path));
}

TEST_F(LogFileTest, FailuresAreMinusOne) {
  // Cannot be opened: a folder that does not exist, and a name that is a folder.
  ASSERT_EQ(log.SetName(dir.File("none/history.log").c_str()), 0);
  EXPECT_EQ(log.Write("x"), -1);
  ASSERT_EQ(log.SetName(dir.Path().c_str()), 0);
  EXPECT_EQ(log.Write("x"), -1);
  // A character device is written as a stream would write it, so a device
  // whose writes fail (a full disk's ENOSPC) fails each line.
  ASSERT_EQ(log.SetName("/dev/full"), 0);
  EXPECT_EQ(log.Write("45.5 38.0"), -1);
  EXPECT_EQ(log.Write(std::string(10000, 'x').c_str()), -1);
  // The next cycle tries again and succeeds once the file can be written.
  ASSERT_EQ(log.SetName(path.c_str()), 0);
  EXPECT_EQ(log.Write("x"), 0);
}

// A character device that opens without waiting (LogFile=/dev/null, the
// usual way to keep a log switched on and throw it away) takes every line,
// also with stamps and long lines; nothing is refused on any cycle.
TEST_F(LogFileTest, ACharacterDeviceIsWrittenAsAStreamWould) {
  for (const char* device : {"/dev/null", "/dev/zero"}) {
    ASSERT_EQ(log.SetName(device), 0) << device;
    log.SetDateTime(3);
    EXPECT_EQ(log.Write("45.5 38.0 30.0"), 0) << device;
    EXPECT_EQ(log.Write(std::string(100000, 'x').c_str()), 0) << device;
    log.SetDateTime(0);
    EXPECT_EQ(log.Write("45.5 38.0 30.0"), 0) << device;
  }
}

// A FIFO is refused without waiting for a reader (an open for writing would
// wait for one for ever) and also when a reader is there: nothing goes into it.
TEST_F(LogFileTest, AFifoIsNoLogFile) {
  const std::string fifo = dir.File("fifo.log");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(log.SetName(fifo.c_str()), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(log.Write("45.5 38.0"), -1);
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "a line went into the FIFO";
  ::close(reader);
  EXPECT_EQ(log.Write("45.5 38.0"), -1);  // no reader
}

// A full disk mid-line (here: the file size limit, which lets the first part
// of a write through and refuses the rest): the line is cut off again, the
// failure is reported, and the next line starts on a line of its own.
TEST_F(LogFileTest, ALineIsWrittenWholeOrNotAtAll) {
  log.SetDateTime(1);
  SetLocalTime(2026, 12, 18, 17, 49, 3);
  ASSERT_EQ(log.Write("45.5 38.0 30.0"), 0);
  const std::string first = ReadFile(path);
  ASSERT_EQ(first, "26/12/18  45.5 38.0 30.0\n");
  {
    FileSizeLimit limit(first.size() + 8);
    ASSERT_TRUE(limit.Ok());
    EXPECT_EQ(log.Write("46.0 38.0 30.0"), -1);
  }
  EXPECT_EQ(ReadFile(path), first);
  ASSERT_EQ(log.Write("46.5 38.0 30.0"), 0);
  EXPECT_EQ(ReadFile(path), first + "26/12/18  46.5 38.0 30.0\n");
}

TEST_F(LogFileTest, FailedStandardOutputIsMinusOneAndDoesNotStick) {
  log.SetName();
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ASSERT_GE(::dup2(full, STDOUT_FILENO), 0);
  const int failed = log.Write("lost");
  std::clearerr(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(full);
  EXPECT_EQ(failed, -1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(log.Write("back"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "back\n");
}

}  // namespace
