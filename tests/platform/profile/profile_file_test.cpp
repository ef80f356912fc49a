// PrivateProfile on real files: defaults, re-reading, atomic replacement,
// permissions, leftovers, links, refusals and concurrent writers.
#include "platform/profile/profile.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/profile/atomic_file.h"
#include "tests/platform/temp_folder.h"

// The test program's own fsync: while gFailingFsyncs is above zero, that many
// calls fail as a disk that cannot write back would make them fail.
namespace {
std::atomic<int> gFailingFsyncs{0};
}  // namespace

extern "C" int fsync(int fd) {
  if (gFailingFsyncs.load() > 0) {
    gFailingFsyncs.fetch_sub(1);
    errno = EIO;
    return -1;
  }
  using Fsync = int (*)(int);
  static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

namespace win {
namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

class ProfileFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }
  mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  TempFolder dir;
  std::string path = dir.File("QUENTOR.INI");
  PrivateProfile profile{path};
};

TEST_F(ProfileFile, IntegerTextsThroughTheFile) {
  struct Case {
    const char* text;
    int value;
  };
  // Default 77 shows where the value read is not a number.
  const Case cases[] = {{"-1", -1},  {"+1", 1},  {"0x1F", 31},        {"  42", 42}, {"42A", 42},
                        {"B42", 77}, {"", 77},   {"4294967297", 77},  {"0x149", 0x149}};
  for (const Case& c : cases) {
    WriteFile(path, std::string("[QUENTOR]\nKey=") + c.text + "\n");
    EXPECT_EQ(profile.GetInt("QUENTOR", "Key", 77), c.value) << '"' << c.text << '"';
  }
  EXPECT_EQ(profile.GetInt("QUENTOR", "Absent", 77), 77);
}

TEST_F(ProfileFile, MissingFileGivesDefaultsAndRemovalCreatesNothing) {
  EXPECT_EQ(profile.GetString("QUENTOR", "Version", "0.00"), "0.00");
  EXPECT_EQ(profile.GetInt("QUENTOR", "MonitorTimer", 0), 0);
  EXPECT_TRUE(profile.RemoveKey("QUENTOR", "Top"));
  EXPECT_FALSE(Exists(path));
}

TEST_F(ProfileFile, EveryReadSeesEditsMadeMeanwhile) {
  WriteFile(path, "[QUENTOR]\nMonitorTimer=60\n");
  EXPECT_EQ(profile.GetInt("QUENTOR", "MonitorTimer", 0), 60);
  WriteFile(path, "[QUENTOR]\nMonitorTimer=5\n");  // the user edits the file
  EXPECT_EQ(profile.GetInt("QUENTOR", "MonitorTimer", 0), 5);
  ASSERT_TRUE(profile.WriteString("QUENTOR", "AnimeTimer", "300"));
  EXPECT_EQ(ReadFile(path), "[QUENTOR]\nMonitorTimer=5\nAnimeTimer=300\n");
}

TEST_F(ProfileFile, WritesCreateReplaceAndRemove) {
  const mode_t old = ::umask(022);
  ASSERT_TRUE(profile.WriteInt("QUENTOR", "MonitorTimer", 60));
  ::umask(old);
  EXPECT_EQ(ModeOf(path), 0644u);
  ASSERT_TRUE(profile.WriteInt("QUENTOR", "CPUTemp", -2));
  ASSERT_TRUE(profile.WriteString("QUENTOR", "LogFile", "/tmp/x.log"));
  EXPECT_EQ(ReadFile(path), "[QUENTOR]\nMonitorTimer=60\nCPUTemp=-2\nLogFile=/tmp/x.log\n");
  ASSERT_TRUE(profile.RemoveKey("quentor", "cputemp"));
  EXPECT_EQ(ReadFile(path), "[QUENTOR]\nMonitorTimer=60\nLogFile=/tmp/x.log\n");
}

TEST_F(ProfileFile, PermissionsAreKept) {
  WriteFile(path, "[QUENTOR]\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(profile.WriteInt("QUENTOR", "MonitorTimer", 60));
  EXPECT_EQ(ModeOf(path), 0640u);
}

TEST_F(ProfileFile, RefusedWritesLeaveTheFileAlone) {
  const std::string before = "[QUENTOR]\nMonitorTimer=60\n";
  WriteFile(path, before);
  EXPECT_FALSE(profile.WriteString("QUENTOR", "LogFile", "x\n[Evil]\nKey=1"));
  EXPECT_FALSE(profile.WriteString("QUENTOR", "Log=File", "x"));
  EXPECT_EQ(ReadFile(path), before);
  // A folder that does not exist.
  PrivateProfile nowhere(dir.File("no/such/folder/QUENTOR.INI"));
  EXPECT_FALSE(nowhere.WriteInt("QUENTOR", "MonitorTimer", 60));
  // A profile that is a folder: defaults on reading, failure on writing.
  ASSERT_EQ(::mkdir(dir.File("folder.ini").c_str(), 0700), 0);
  PrivateProfile folder(dir.File("folder.ini"));
  EXPECT_EQ(folder.GetInt("QUENTOR", "MonitorTimer", 9), 9);
  EXPECT_FALSE(folder.WriteInt("QUENTOR", "MonitorTimer", 60));
}

// A profile of more than 1 MiB, a FIFO (no writer: an open for reading would
// wait for one) and a device that never ends are never read: the defaults,
// the reason for a message, and no write over them.
TEST_F(ProfileFile, HugeFilesFifosAndDevicesGiveTheDefaultsAndAreNotWritten) {
  const std::string head = "[QUENTOR]\nMonitorTimer=5\n";
  const std::string atBound = dir.File("bound.ini");
  WriteFile(atBound, head + std::string(kMaxWholeFileBytes - head.size(), ';'));
  PrivateProfile bound(atBound);
  EXPECT_EQ(bound.GetInt("QUENTOR", "MonitorTimer", 60), 5);  // exactly 1 MiB is read
  EXPECT_EQ(bound.Problem(), "");

  const std::string huge = dir.File("huge.ini");
  WriteFile(huge, head + std::string(kMaxWholeFileBytes + 1 - head.size(), ';'));
  const std::string fifo = dir.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* problem;
  };
  const Case cases[] = {{huge, "larger than 1 MiB"},
                        {fifo, "not a regular file"},
                        {"/dev/zero", "not a regular file"}};
  for (const Case& c : cases) {
    PrivateProfile p(c.path);
    EXPECT_EQ(p.Problem(), c.problem) << c.path;
    EXPECT_EQ(p.GetInt("QUENTOR", "MonitorTimer", 60), 60) << c.path;
    EXPECT_EQ(p.GetString("QUENTOR", "MonitorTimer", "x"), "x") << c.path;
    EXPECT_FALSE(p.WriteInt("QUENTOR", "MonitorTimer", 60)) << c.path;
    EXPECT_FALSE(p.RemoveKey("QUENTOR", "MonitorTimer")) << c.path;
  }
  EXPECT_EQ(ReadFile(huge).size(), kMaxWholeFileBytes + 1);
  EXPECT_EQ(ReadFile(huge).rfind(head, 0), 0u);
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was not replaced";
  EXPECT_EQ(PrivateProfile(dir.File("missing.ini")).Problem(), "");
}

TEST_F(ProfileFile, AWriteThatCannotReachTheDiskFailsAndKeepsTheOldFile) {
  const std::string before = "[QUENTOR]\nMonitorTimer=60\n";
  WriteFile(path, before);
  gFailingFsyncs = 1;  // the new file's own sync, before it may replace the old
  EXPECT_FALSE(profile.WriteInt("QUENTOR", "MonitorTimer", 5));
  gFailingFsyncs = 0;
  EXPECT_EQ(ReadFile(path), before);
  ASSERT_TRUE(profile.WriteInt("QUENTOR", "MonitorTimer", 5));  // no temporary file left in the way
  EXPECT_EQ(ReadFile(path), "[QUENTOR]\nMonitorTimer=5\n");
}

// A batch: the file stays as it was until the commit, reads see the batch's
// writes at once, and the commit applies them in their order, in one
// replacement, to the file as it is then (another writer's key stays).
TEST_F(ProfileFile, ABatchWritesOnceAtItsCommitOverWhatOthersWroteMeanwhile) {
  const std::string before = "[QUENTOR]\n; kept\nMonitorTimer=60\nTop=10\n";
  WriteFile(path, before);
  profile.BeginBatch();
  EXPECT_TRUE(profile.Batching());
  EXPECT_TRUE(profile.WriteInt("QUENTOR", "MonitorTimer", 5));
  EXPECT_TRUE(profile.WriteString("QUENTOR", "Version", "1.50"));
  EXPECT_TRUE(profile.RemoveKey("QUENTOR", "Top"));
  EXPECT_TRUE(profile.RemoveKey("QUENTOR", "Left"));  // absent: nothing to do
  EXPECT_TRUE(profile.WriteInt("QUENTOR", "MonitorTimer", 7));  // the last write wins
  EXPECT_FALSE(profile.WriteString("QUENTOR", "Bad", "a\nb"));  // refused as alone
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(profile.GetInt("QUENTOR", "MonitorTimer", 0), 7);
  EXPECT_EQ(profile.GetString("QUENTOR", "Version", "0.00"), "1.50");
  EXPECT_EQ(profile.GetInt("QUENTOR", "Top", -1), -1);

  WriteFile(path, before + "NoSave=1\n");  // another program, meanwhile
  EXPECT_TRUE(profile.CommitBatch());
  EXPECT_FALSE(profile.Batching());
  EXPECT_EQ(ReadFile(path), "[QUENTOR]\n; kept\nMonitorTimer=7\nNoSave=1\nVersion=1.50\n");
  // After the commit every read goes to the file again.
  WriteFile(path, "[QUENTOR]\nMonitorTimer=9\n");
  EXPECT_EQ(profile.GetInt("QUENTOR", "MonitorTimer", 0), 9);
}

TEST_F(ProfileFile, ABatchOnNoFileMakesItAtTheCommitAndANoOpBatchWritesNothing) {
  profile.BeginBatch();
  EXPECT_TRUE(profile.RemoveKey("QUENTOR", "Top"));
  EXPECT_TRUE(profile.CommitBatch());
  EXPECT_FALSE(Exists(path));  // nothing to write: no file made

  profile.BeginBatch();
  EXPECT_TRUE(profile.WriteInt("QUENTOR", "MonitorTimer", 60));
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(profile.CommitBatch());
  EXPECT_EQ(ReadFile(path), "[QUENTOR]\nMonitorTimer=60\n");
}

// A commit that cannot reach the disk fails and leaves the old file whole;
// a batch on a file that is no regular file refuses its writes at once.
TEST_F(ProfileFile, AFailedCommitKeepsTheOldFile) {
  const std::string before = "[QUENTOR]\nMonitorTimer=60\n";
  WriteFile(path, before);
  profile.BeginBatch();
  EXPECT_TRUE(profile.WriteInt("QUENTOR", "MonitorTimer", 5));
  EXPECT_TRUE(profile.WriteInt("QUENTOR", "AnimeTimer", 300));
  gFailingFsyncs = 1;
  EXPECT_FALSE(profile.CommitBatch());
  gFailingFsyncs = 0;
  EXPECT_EQ(ReadFile(path), before);

  PrivateProfile folder(dir.Path());
  folder.BeginBatch();
  EXPECT_FALSE(folder.WriteInt("QUENTOR", "MonitorTimer", 5));
  EXPECT_EQ(folder.GetInt("QUENTOR", "MonitorTimer", 42), 42);
  EXPECT_TRUE(folder.CommitBatch());
}

TEST_F(ProfileFile, WritingWhatTheFileHoldsLeavesTheFileInPlace) {
  WriteFile(path, "[QUENTOR]\nMonitorTimer=60\n");
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  for (const char* key : {"MonitorTimer", "monitortimer"}) {
    ASSERT_TRUE(profile.WriteString("quentor", key, "60"));
    // Each write compared on its own: a replaced file's inode number can come
    // back at the next replacement.
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << key;
  }
}

// Root reads and writes whatever the mode says, so as root the checks run in
// a child that has become an ordinary user; its exit status is the number of
// the first check that failed.
int RunAsOrdinaryUser(const std::string& folder, int (*checks)(const std::string&)) {
  if (::geteuid() != 0) return checks(folder);
  constexpr uid_t kNobody = 65534;
  if (::chown(folder.c_str(), kNobody, kNobody) != 0) return 100;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(101);
    ::_exit(checks(folder));
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 102;
  return WEXITSTATUS(status);
}

int UnreadableReadOnlyAndLockedChecks(const std::string& folder) {
  const std::string path = folder + "/QUENTOR.INI";
  PrivateProfile profile(path);
  const std::string before = "[QUENTOR]\nMonitorTimer=5\n";
  WriteFile(path, before);
  if (ReadFile(path) != before) return 1;

  // Cannot be read: defaults, and no write over it.
  if (::chmod(path.c_str(), 0000) != 0) return 2;
  if (profile.GetInt("QUENTOR", "MonitorTimer", 60) != 60) return 3;
  if (profile.WriteInt("QUENTOR", "MonitorTimer", 60)) return 4;
  if (profile.RemoveKey("QUENTOR", "MonitorTimer")) return 5;

  // Read-only: readable, never replaced.
  if (::chmod(path.c_str(), 0444) != 0) return 6;
  if (profile.GetInt("QUENTOR", "MonitorTimer", 60) != 5) return 7;
  if (profile.WriteInt("QUENTOR", "MonitorTimer", 60)) return 8;
  // The value it already holds: nothing to replace, so that write succeeds.
  if (!profile.WriteInt("QUENTOR", "MonitorTimer", 5)) return 13;
  if (::chmod(path.c_str(), 0644) != 0 || ReadFile(path) != before) return 9;

  // The folder refuses new files: the temporary file cannot be made.
  if (::chmod(folder.c_str(), 0500) != 0) return 10;
  const bool wrote = profile.WriteInt("QUENTOR", "MonitorTimer", 60);
  ::chmod(folder.c_str(), 0700);
  if (wrote) return 11;
  if (ReadFile(path) != before) return 12;
  return 0;
}

TEST_F(ProfileFile, UnreadableReadOnlyOrLockedFilesAreNotReplaced) {
  EXPECT_EQ(RunAsOrdinaryUser(dir.Path(), UnreadableReadOnlyAndLockedChecks), 0);
}

TEST_F(ProfileFile, LeftoverTemporaryFilesAreIgnoredAndCleanedUp) {
  WriteFile(path, "[QUENTOR]\nMonitorTimer=5\n");
  const std::string leftover = path + ".tmp.4711.0";
  const std::string foreign = path + ".tmp.notes";
  WriteFile(leftover, "[QUENTOR]\nMonitorTimer=1\n");  // half-written by a crashed writer
  WriteFile(foreign, "mine");
  EXPECT_EQ(profile.GetInt("QUENTOR", "MonitorTimer", 0), 5);
  ASSERT_TRUE(profile.WriteInt("QUENTOR", "AnimeTimer", 300));
  EXPECT_FALSE(Exists(leftover));
  EXPECT_TRUE(Exists(foreign));
  EXPECT_EQ(ReadFile(path), "[QUENTOR]\nMonitorTimer=5\nAnimeTimer=300\n");
}

TEST_F(ProfileFile, SymbolicLinkIsFollowed) {
  ASSERT_EQ(::mkdir(dir.File("dotfiles").c_str(), 0700), 0);
  const std::string target = dir.File("dotfiles/quentor.ini");
  WriteFile(target, "[QUENTOR]\n");
  ASSERT_EQ(::symlink("dotfiles/quentor.ini", path.c_str()), 0);
  ASSERT_TRUE(profile.WriteInt("QUENTOR", "MonitorTimer", 60));
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(target), "[QUENTOR]\nMonitorTimer=60\n");
}

TEST_F(ProfileFile, ConcurrentWritersLoseNoUpdate) {
  constexpr int kThreads = 4;
  constexpr int kWrites = 25;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([this, t] {
      PrivateProfile own(path);  // each with its own object, as another process would be
      for (int i = 1; i <= kWrites; ++i) own.WriteInt("QUENTOR", "Key" + std::to_string(t), i);
    });
  }
  for (auto& w : writers) w.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(profile.GetInt("QUENTOR", "Key" + std::to_string(t), 0), kWrites) << t;
  }
}

// Keeps an environment variable for the test's length.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    had_ = std::getenv(name) != nullptr;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(ProfileLocation, XdgConfigHomeOrHomeConfig) {
  TempFolder dir;
  ScopedEnv home("HOME", dir.Path().c_str());
  {
    const std::string xdg = dir.File("xdg");
    ScopedEnv env("XDG_CONFIG_HOME", xdg.c_str());
    EXPECT_EQ(DefaultProfilePath(), xdg + "/quentor/QUENTOR.INI");
    struct stat st {};
    ASSERT_EQ(::stat((xdg + "/quentor").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    ScopedEnv env("XDG_CONFIG_HOME", value);
    EXPECT_EQ(DefaultProfilePath(), dir.Path() + "/.config/quentor/QUENTOR.INI");
    EXPECT_TRUE(Exists(dir.Path() + "/.config/quentor"));
  }
}

}  // namespace
}  // namespace win
