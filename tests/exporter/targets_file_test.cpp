// The targets file is reread when it changes, and only then; an unreadable
// file gives no targets and one message per change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "exporter/targets_file.h"
#include "tests/platform/temp_folder.h"

namespace {

using exporter::TargetsFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

class TargetsFileTest : public ::testing::Test {
 protected:
  TargetsFile Open() {
    return TargetsFile(path_, [this](const std::string& m) { messages_.push_back(m); });
  }
  TempFolder folder_;
  std::string path_ = folder_.File("targets");
  std::vector<std::string> messages_;
};

using List = std::vector<std::string>;

TEST_F(TargetsFileTest, RereadWhenChangedInPlaceOrReplaced) {
  WriteFile(path_, "a\nb\n");
  TargetsFile file = Open();
  EXPECT_EQ(file.Current(), (List{"a", "b"}));
  // Same length, same second: the nanoseconds or the change time tell.
  WriteFile(path_, "a\nc\n");
  EXPECT_EQ(file.Current(), (List{"a", "c"}));
  // Replaced by rename, as editors and configuration tools do.
  WriteFile(folder_.File("new"), "d:10100\n");
  ASSERT_EQ(std::rename(folder_.File("new").c_str(), path_.c_str()), 0);
  EXPECT_EQ(file.Current(), (List{"d:10100"}));
  EXPECT_TRUE(messages_.empty());
}

// A file system whose times come from a coarse clock: the file's times stay
// at frozen, whatever is written, as when every write falls into one tick.
TargetsFile::Look FrozenTimes(timespec frozen) {
  return [frozen](const char* path, struct stat* st) {
    const int rc = ::stat(path, st);
    st->st_mtim = frozen;
    st->st_ctim = frozen;
    return rc;
  };
}

timespec SecondsAgo(int seconds) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec -= seconds;
  return now;
}

// Rewritten with the same size within one tick of the file clock: size and
// times say nothing, so while the file's times are that recent its text is
// compared as well.
TEST_F(TargetsFileTest, SameSizeRewriteWithinOneTickIsSeen) {
  WriteFile(path_, "a\nb\n");
  TargetsFile file(path_, [this](const std::string& m) { messages_.push_back(m); }, FrozenTimes(SecondsAgo(0)));
  EXPECT_EQ(file.Current(), (List{"a", "b"}));
  WriteFile(path_, "a\nc\n");
  EXPECT_EQ(file.Current(), (List{"a", "c"}));
  WriteFile(path_, "d\ne\n");
  EXPECT_EQ(file.Current(), (List{"d", "e"}));
  EXPECT_TRUE(messages_.empty());
}

// Once the file's times are older than any read could be racing with, an
// unchanged stamp means an unchanged file: it is not read again (a write
// would have moved the times).
TEST_F(TargetsFileTest, AQuietFileWithAnOldStampIsNotReadAgain) {
  WriteFile(path_, "a\nb\n");
  TargetsFile file(path_, [this](const std::string& m) { messages_.push_back(m); }, FrozenTimes(SecondsAgo(10)));
  EXPECT_EQ(file.Current(), (List{"a", "b"}));
  WriteFile(path_, "a\nc\n");  // what a coarse clock could never hide this late
  EXPECT_EQ(file.Current(), (List{"a", "b"}));
}

TEST_F(TargetsFileTest, NotReadAgainWhileUnchanged) {
  WriteFile(path_, "a\nbad entry\n");
  TargetsFile file = Open();
  EXPECT_EQ(file.Current(), (List{"a"}));
  EXPECT_EQ(file.Current(), (List{"a"}));
  // The rejected line is reported once, not on every scrape.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find(path_), std::string::npos);
  EXPECT_NE(messages_[0].find("line 2"), std::string::npos);
}

TEST_F(TargetsFileTest, MissingFileGivesNothingUntilItAppears) {
  TargetsFile file = Open();
  EXPECT_TRUE(file.Current().empty());
  EXPECT_TRUE(file.Current().empty());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("No such file"), std::string::npos) << messages_[0];
  WriteFile(path_, "e\n");
  EXPECT_EQ(file.Current(), (List{"e"}));
  ASSERT_EQ(std::remove(path_.c_str()), 0);
  EXPECT_TRUE(file.Current().empty());
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(TargetsFileTest, FolderInsteadOfFileIsReported) {
  ASSERT_EQ(::mkdir(path_.c_str(), 0700), 0);
  TargetsFile file = Open();
  EXPECT_TRUE(file.Current().empty());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("not a regular file"), std::string::npos) << messages_[0];
}

}  // namespace
