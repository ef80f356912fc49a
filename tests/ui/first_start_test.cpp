// The very first start (no profile) writes its fixed values, the reset of a
// new version and the identity lines, a dozen keys, to the profile in one
// atomic replacement, not one each; the file afterwards is the same.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <atomic>
#include <string>

#include "tests/ui/status_window_fixture.h"

namespace {

using testing_support::StatusWindowTest;

}  // namespace

// The test program's own fsync, counted: each atomic replacement of the
// profile syncs the new file and its folder (the history log is off, and
// nothing else of the monitor syncs).
namespace {
std::atomic<int> gFsyncs{0};
}  // namespace

extern "C" int fsync(int fd) {
  ++gFsyncs;
  using Fsync = int (*)(int);
  static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

namespace {

class FirstStart : public StatusWindowTest {};

TEST_F(FirstStart, WritesTheProfileInOneReplacement) {
  ASSERT_EQ(::unlink(profilePath_.c_str()), 0);
  gFsyncs = 0;
  Open();
  EXPECT_EQ(gFsyncs.load(), 2) << "one replacement: the new file and its folder";
  const std::string profile = ProfileText();
  for (const char* line : {"MonitorTimer=60\n", "AddrLM75=0xe800\n", "M12V=450\n", "Version=1.50\n",
                           "TaskBar=1\n", "Style=1\n", "Iconic=0\n",
                           "LibLM75=Ostrel LM75 library 1.3 Tarnwick\n",
                           "LibLM78=Ostrel LM78 library 1.3 Tarnwick\n"}) {
    EXPECT_NE(profile.find(line), std::string::npos) << line << "in:\n" << profile;
  }
  EXPECT_NE(profile.find("OSType="), std::string::npos);
  // Both first-start notes were shown, and the writes came after neither
  // was answered: the profile holds them all.
  EXPECT_EQ(headless_->MessageBoxes().size(), 2u);

  // A second start with the profile it left writes nothing at all.
  Close();
  gFsyncs = 0;
  Open();
  EXPECT_EQ(gFsyncs.load(), 0);
}

}  // namespace
