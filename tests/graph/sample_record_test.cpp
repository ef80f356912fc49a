#include "graph/sample_record.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>

#include "tests/platform/temp_folder.h"

namespace graph {
namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

constexpr TimeMs kStart = 1798624800000;  // 2026-12-30 10:00:00 UTC

Sample Numbered(long n, TimeMs interval = 2000) {
  Sample s;
  s.time = kStart + n * interval;
  s.state = static_cast<SampleState>(n % kStateCount);
  if (s.state == SampleState::Measuring || s.state == SampleState::Warning) {
    s.values[SeriesIndex("CPU")] = 40.0f + static_cast<float>(n % 100) / 2;
    s.values[SeriesIndex("Fan1")] = static_cast<float>(4000 + n % 1000);
    s.values[SeriesIndex("-12V")] = -12.02f;
  }
  return s;
}

// Lines of the file: how many, and whether every one ends in a line end.
std::size_t LineCount(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(SampleRecordTest, ALineReadsBackAsItsSampleAndACorruptLineIsRefused) {
  const Sample s = Numbered(1);
  const std::string line = SampleRecord::FormatLine(s);
  EXPECT_EQ(line.rfind("1798624802000 1 40.5 - - 4001 - - - - - - - - -12.02 ", 0), 0u) << line;
  Sample back;
  ASSERT_TRUE(SampleRecord::ParseLine(line, back));
  EXPECT_EQ(back.time, s.time);
  EXPECT_EQ(back.state, SampleState::Warning);
  for (std::size_t i = 0; i < kSeriesCount; ++i) {
    EXPECT_EQ(back.Has(i), s.Has(i));
    if (s.Has(i)) {
      EXPECT_FLOAT_EQ(back.values[i], s.values[i]);
    }
  }
  // Every cut-off front part and every changed character is refused.
  for (std::size_t n = 0; n < line.size(); ++n) EXPECT_FALSE(SampleRecord::ParseLine(line.substr(0, n), back)) << n;
  for (std::size_t i = 0; i < line.size(); ++i) {
    std::string bad = line;
    bad[i] = bad[i] == '7' ? '8' : '7';
    EXPECT_FALSE(SampleRecord::ParseLine(bad, back)) << i;
  }
}

TEST(SampleRecordTest, ARestartReadsWhatWasAppended) {
  TempFolder folder;
  const std::string path = folder.File("r.record");
  TimeMs now = kStart;
  {
    SampleRecord record(path, 100, [&] { return now; });
    std::vector<Sample> samples;
    std::string problem;
    ASSERT_TRUE(record.Open(samples, problem)) << problem;
    EXPECT_TRUE(samples.empty());
    for (long n = 0; n < 30; ++n) ASSERT_TRUE(record.Append(Numbered(n)));
    // One writer per record.
    SampleRecord second(path, 100, [&] { return now; });
    EXPECT_FALSE(second.Open(samples, problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_FALSE(second.Append(Numbered(99)));
  }
  SampleRecord again(path, 100, [&] { return now; });
  std::vector<Sample> samples;
  std::string problem;
  ASSERT_TRUE(again.Open(samples, problem)) << problem;
  ASSERT_EQ(samples.size(), 30u);
  for (long n = 0; n < 30; ++n) EXPECT_EQ(samples[static_cast<std::size_t>(n)].time, Numbered(n).time);
  EXPECT_EQ(LineCount(ReadFile(path)), 30u);
}

TEST(SampleRecordTest, ATornTailAndDamagedLinesAreDroppedAndTheRecordWrittenAnew) {
  TempFolder folder;
  const std::string path = folder.File("r.record");
  std::string text;
  for (long n = 0; n < 5; ++n) text += SampleRecord::FormatLine(Numbered(n)) + "\n";
  std::string damaged = SampleRecord::FormatLine(Numbered(5));
  damaged[3] = '0';
  text += damaged + "\n";
  text += SampleRecord::FormatLine(Numbered(6)) + "\n";
  text += SampleRecord::FormatLine(Numbered(7)).substr(0, 20);  // a write cut short
  WriteFile(path, text);
  SampleRecord record(path, 100, [] { return kStart; });
  std::vector<Sample> samples;
  std::string problem;
  ASSERT_TRUE(record.Open(samples, problem)) << problem;
  EXPECT_EQ(samples.size(), 6u);
  ASSERT_TRUE(record.Append(Numbered(8)));
  const std::string now = ReadFile(path);
  EXPECT_EQ(LineCount(now), 7u);
  EXPECT_EQ(now.back(), '\n');
  EXPECT_EQ(now.find(damaged), std::string::npos);
}

// A week and a day at one sample a minute, the clock moving with the samples:
// the record never holds more than a week at that interval, nor anything
// older than a week.
TEST(SampleRecordTest, StaysWithinItsBoundThroughASimulatedWeek) {
  TempFolder folder;
  const std::string path = folder.File("r.record");
  constexpr TimeMs kInterval = 60 * 1000;
  const std::size_t capacity = RecordCapacity(kInterval);
  ASSERT_EQ(capacity, 7u * 24 * 60);
  TimeMs now = kStart;
  auto record = std::make_unique<SampleRecord>(path, capacity, [&] { return now; });
  std::vector<Sample> samples;
  std::string problem;
  ASSERT_TRUE(record->Open(samples, problem)) << problem;
  const long total = 8 * 24 * 60;
  for (long n = 0; n < total; ++n) {
    now = kStart + n * kInterval;
    ASSERT_TRUE(record->Append(Numbered(n, kInterval)));
    ASSERT_LE(record->Count(), capacity);
  }
  record.reset();
  const std::string text = ReadFile(path);
  EXPECT_LE(LineCount(text), capacity);
  EXPECT_GE(LineCount(text), capacity - capacity / 10);
  {
    SampleRecord reread(path, capacity, [&] { return now; });
    ASSERT_TRUE(reread.Open(samples, problem)) << problem;
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().time, now);
    EXPECT_GE(samples.front().time, now - kKeptMs);
    EXPECT_EQ(ReadFile(path), text);  // a clean record is not written anew
  }
  // Opened a day later, the samples older than a week are gone, from the file too.
  now += kDayMs;
  SampleRecord later(path, capacity, [&] { return now; });
  ASSERT_TRUE(later.Open(samples, problem)) << problem;
  ASSERT_FALSE(samples.empty());
  for (const Sample& s : samples) ASSERT_GE(s.time, now - kKeptMs);
  EXPECT_EQ(LineCount(ReadFile(path)), samples.size());
  EXPECT_LT(samples.size(), capacity - capacity / 10);
}

// A writer killed at random moments, compactions included: every line left is
// whole, and at most the sample under way is lost.
TEST(SampleRecordTest, SurvivesSigkillAtRandomMoments) {
  TempFolder folder;
  const std::string path = folder.File("r.record");
  std::mt19937 random(12345);
  long acknowledged = 0;  // samples whose Append had returned in a child
  for (int round = 0; round < 12; ++round) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      SampleRecord record(path, 200, [] { return kStart; });
      std::vector<Sample> samples;
      std::string problem;
      if (!record.Open(samples, problem)) ::_exit(3);
      long n = samples.empty() ? 0 : (samples.back().time - kStart) / 2000 + 1;
      for (;; ++n) {
        if (!record.Append(Numbered(n))) ::_exit(4);
        // The child tells which sample is safely written.
        if (::write(pipeFds[1], &n, sizeof n) != sizeof n) ::_exit(5);
      }
    }
    ::close(pipeFds[1]);
    // Let the child get a random number of samples out, then kill it.
    const long wanted = std::uniform_int_distribution<long>(1, 400)(random);
    long last = -1;
    for (long got = 0; got < wanted;) {
      long n = 0;
      if (::read(pipeFds[0], &n, sizeof n) != sizeof n) break;
      last = n;
      ++got;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (long n = 0; ::read(pipeFds[0], &n, sizeof n) == sizeof n;) last = n;
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << WEXITSTATUS(status);
    ASSERT_GE(last, 0) << "the writer acknowledged nothing";
    acknowledged = last;

    const std::string text = ReadFile(path);
    std::size_t at = 0;
    std::size_t lines = 0;
    Sample previous;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      if (end == std::string::npos) break;  // the line being written: allowed, dropped on open
      Sample s;
      ASSERT_TRUE(SampleRecord::ParseLine(std::string_view(text).substr(at, end - at), s))
          << "round " << round << " line " << lines;
      if (lines > 0) {
        ASSERT_EQ(s.time, previous.time + 2000) << "a sample was lost in the middle";
      }
      previous = s;
      ++lines;
      at = end + 1;
    }
    ASSERT_LE(lines, 200u);
    ASSERT_GT(lines, 0u);
    // Every acknowledged sample is there; one more may be.
    const long newest = (previous.time - kStart) / 2000;
    ASSERT_GE(newest, acknowledged) << "round " << round;
    ASSERT_LE(newest, acknowledged + 1) << "round " << round;
    // And the older lines are still there: all of them, or, once the record
    // has been full, at least the nine tenths a compaction keeps.
    ASSERT_GE(lines, std::min<std::size_t>(static_cast<std::size_t>(newest), 180)) << "round " << round;
    acknowledged = newest;
  }
}

TEST(SampleRecordTest, ThePathNamesTheTargetInsideTheStateFolder) {
  TempFolder folder;
  const char* old = std::getenv("XDG_STATE_HOME");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("XDG_STATE_HOME", (folder.Path() + "/state").c_str(), 1);
  EXPECT_EQ(RecordPathFor("127.0.0.1", 10005), folder.Path() + "/state/quentor/quengraph-127.0.0.1_10005.record");
  // No character of the target leads out of the folder.
  EXPECT_EQ(RecordPathFor("../x/y", 7), folder.Path() + "/state/quentor/quengraph-_._x_y_7.record");
  EXPECT_TRUE(testing_support::Exists(folder.Path() + "/state/quentor"));
  if (old != nullptr) {
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_STATE_HOME");
  }
}

}  // namespace
}  // namespace graph
