// The targets file is reread when it changes, and only then; an unreadable
// file gives no targets and one message per change.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
