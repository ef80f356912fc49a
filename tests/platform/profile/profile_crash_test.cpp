// Crash safety of profile writes with real processes: a child rewrites the
// profile in a loop and is killed with SIGKILL at random moments. After every
// kill the file must be, byte for byte, one of the contents the child wrote
// (the old or the new one), never a mixture or a truncated file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/profile/profile.h"
#include "platform/profile/profile_text.h"
#include "tests/platform/temp_folder.h"

namespace win {
namespace {

// Comment padding makes a file large enough that a torn write would show.
std::string Padding(char c) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += std::string("; ") + std::string(60, c) + "\n";
  return text;
}

// The whole profile with counter n; the counter sits between two paddings.
std::string Content(int n) {
  return Padding('a') + "[QUENTOR]\nCounter=" + std::to_string(n) + "\n" + Padding('z');
}

[[noreturn]] void RewriteForever(const std::string& path, int from) {
  PrivateProfile profile(path);
  for (int n = from;; ++n) {
    if (!profile.WriteInt("QUENTOR", "Counter", n)) ::_exit(3);
  }
}

int CountTempFiles(const std::string& folder) {
  int count = 0;
  DIR* dir = ::opendir(folder.c_str());
  while (const dirent* e = ::readdir(dir)) {
    if (std::string(e->d_name).find(".tmp.") != std::string::npos) ++count;
  }
  ::closedir(dir);
  return count;
}

TEST(ProfileCrash, KilledWriterLeavesTheOldOrTheNewFile) {
  testing_support::TempFolder dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string path = dir.File("QUENTOR.INI");
  testing_support::WriteFile(path, Content(0));

  std::mt19937 random(std::random_device{}());
  // Kills up to 3 ms after the start land inside a write most of the time. On
  // a loaded machine one write (its fsync) can take longer than that, so each
  // round that saw no write finish waits up to half as long again as the one
  // before (at most 200 ms), and a finished write brings the pause back.
  constexpr long kShortestMaxPause = 3'000'000;  // nanoseconds
  long maxPause = kShortestMaxPause;
  int last = 0;
  int interrupted = 0;
  for (int round = 0; round < 150; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) RewriteForever(path, last + 1);
    const long pauseNs = std::uniform_int_distribution<long>(0, maxPause)(random);
    const timespec wait{pauseNs / 1'000'000'000, pauseNs % 1'000'000'000};
    ::nanosleep(&wait, nullptr);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended on its own, status " << status;

    const std::string text = testing_support::ReadFile(path);
    const std::optional<std::string> counter = FindProfileValue(text, "QUENTOR", "Counter");
    ASSERT_TRUE(counter.has_value()) << "round " << round << ": " << text.size() << " bytes";
    const int n = std::stoi(*counter);
    ASSERT_EQ(text, Content(n)) << "round " << round;
    ASSERT_GE(n, last) << "round " << round << ": the file went back";
    maxPause = n > last ? kShortestMaxPause : std::min(maxPause * 3 / 2, 200'000'000L);
    last = n;
    interrupted += CountTempFiles(dir.Path());
  }
  // The kills did land between writes as well as in them: the counter moved.
  EXPECT_GT(last, 0);
  // The next write removes whatever temporary files the kills left.
  PrivateProfile profile(path);
  ASSERT_TRUE(profile.WriteInt("QUENTOR", "Counter", last + 1));
  EXPECT_EQ(testing_support::ReadFile(path), Content(last + 1));
  EXPECT_EQ(CountTempFiles(dir.Path()), 0);
  RecordProperty("kills_with_temporary_file_left", interrupted);
  RecordProperty("writes", last);
}

}  // namespace
}  // namespace win
