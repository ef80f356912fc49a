// A profile that cannot be saved at the exit (its folder removed while the
// monitor ran, a full disk): the run's failure says so in one line (and the
// exit status), a window session gets a box, and the file that was there is
// left whole. A profile that could not be written from the start, which the
// program said then, fails the save without another word.
#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/platform/file_size_limit.h"
#include "tests/ui/status_window_fixture.h"

namespace {

using testing_support::FileSizeLimit;
using testing_support::StatusWindowTest;

class SaveFailure : public StatusWindowTest {
 protected:
  // The profile at path instead of the fixture's.
  void UseProfile(const std::string& path) {
    profilePath_ = path;
    profile_ = std::make_unique<win::PrivateProfile>(profilePath_);
    app_->SetProfile(profile_.get());
  }
  std::vector<win::MessageBoxRecord> ErrorBoxes() const {
    std::vector<win::MessageBoxRecord> errors;
    for (const auto& box : headless_->MessageBoxes()) {
      if (box.title == "エラー情報") errors.push_back(box);
    }
    return errors;
  }
};

TEST_F(SaveFailure, AFolderRemovedWhileRunningIsSaidAtTheExit) {
  const std::string folder = folder_.File("config");
  std::filesystem::create_directory(folder);
  UseProfile(folder + "/QUENTOR.INI");
  WriteProfile(kQuietProfile);
  Open();
  ClickMeasure();
  std::filesystem::remove_all(folder);
  window_->DestroyWindow();
  EXPECT_EQ(window_->FailureCause(), "the settings cannot be saved to " + folder +
                                         "/QUENTOR.INI (the folder " + folder +
                                         " does not exist); the file stays as it was");
  const auto errors = ErrorBoxes();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, "The settings cannot be saved to " + folder +
                                "/QUENTOR.INI (the folder " + folder +
                                " does not exist). The file stays as it was.");
}

TEST_F(SaveFailure, AFullDiskLeavesTheOldFileWhole) {
  WriteProfile(std::string(kQuietProfile) + "TopMost=0\n");
  StatusWindow& w = Open();
  w.MutableSettings().TopMost = 1;  // a change that the exit would save
  const std::string before = ProfileText();
  std::string cause;
  {
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.Ok());
    window_->DestroyWindow();
    cause = window_->FailureCause();
  }
  EXPECT_EQ(ProfileText(), before);
  EXPECT_EQ(cause, "the settings cannot be saved to " + profilePath_ +
                       " (the file cannot be replaced); the file stays as it was");
  ASSERT_EQ(ErrorBoxes().size(), 1u);
}

// --profile in a folder that does not exist: said at the start (by the
// program, from UnusableProfileNotice), so the exit adds nothing.
TEST_F(SaveFailure, AProfileThatCouldNeverBeWrittenFailsTheSaveSilently) {
  const std::string path = folder_.File("no/such/folder/QUENTOR.INI");
  UseProfile(path);
  EXPECT_EQ(UnusableProfileNotice(*profile_),
            path + " cannot be written: the folder " + folder_.File("no/such/folder") +
                " does not exist; the settings of this run are not kept");
  Open();
  ClickMeasure();
  window_->DestroyWindow();
  EXPECT_EQ(window_->FailureCause(), "");
  EXPECT_TRUE(ErrorBoxes().empty());
}

}  // namespace
