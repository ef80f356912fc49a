// The Qt backend as a module of its own: a headless monitor maps no Qt
// library, a monitor that opens a window loads the module from beside the
// program, and a program without the module fails clearly where it would
// open a window but runs headless as before.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "tests/system/monitor_test.h"
#include "tests/system/quentor_process.h"

namespace {

using testing_support::QuentorPath;
using testing_support::QuentorProcess;
using testing_support::ReadFile;
using testing_support::WriteFile;

constexpr const char kProfile[] = "[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\n";

bool MapsQt(pid_t pid) {
  const std::string maps = ReadFile("/proc/" + std::to_string(pid) + "/maps");
  EXPECT_FALSE(maps.empty());
  return maps.find("libQt6") != std::string::npos;
}

class WindowModule : public testing_support::MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    WriteFile(profile_, kProfile);
  }
  void TearDown() override {
    unsetenv("QT_QPA_PLATFORM");
    MonitorTest::TearDown();
  }
  // quentor without --headless, on Qt's offscreen platform (a display that
  // needs no X server).
  std::unique_ptr<QuentorProcess> StartWithDisplay(const std::string& name, const std::string& exe) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The window prints no readings; MonitorDebug prints each cycle's registers.
    WriteFile(profile_, std::string(kProfile) + "MonitorDebug=1\n");
    auto p = std::make_unique<QuentorProcess>(
        exe, std::vector<std::string>{"--board", "sim:" + scenario_, "--profile", profile_}, ns_,
        folder_.File(name + ".out"), folder_.File(name + ".err"));
    EXPECT_TRUE(p->Started());
    return p;
  }
  // A copy of the program alone in the test's folder, without the module.
  std::string LoneCopy() {
    const std::string copy = folder_.File("quentor");
    WriteFile(copy, ReadFile(QuentorPath()));
    EXPECT_EQ(::chmod(copy.c_str(), 0700), 0);
    return copy;
  }
};

TEST_F(WindowModule, AHeadlessMonitorMapsNoQtLibrary) {
  auto q = StartQuentor("q");
  ASSERT_TRUE(q->WaitForLines(1)) << q->Err();
  EXPECT_FALSE(MapsQt(q->Pid()));
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

TEST_F(WindowModule, HeadlessNeverNeedsTheModule) {
  auto q = StartQuentor("q", {}, LoneCopy());
  ASSERT_TRUE(q->WaitForLines(1)) << q->Err();
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
  EXPECT_EQ(q->Err(), "");
}

TEST_F(WindowModule, AMissingModuleWithADisplayIsAClearError) {
  auto q = StartWithDisplay("q", LoneCopy());
  EXPECT_EQ(q->Wait(), 1);
  EXPECT_EQ(q->Out(), "");
  const std::string err = q->Err();
  EXPECT_NE(err.find("the Qt window module libquentor-qt.so is missing"), std::string::npos) << err;
  // Which package to install, and how to go on without it.
  EXPECT_NE(err.find("; the package quentor-desktop provides it; --headless runs without a window"),
            std::string::npos)
      << err;
}

TEST_F(WindowModule, AWindowLoadsTheModuleFromBesideTheProgram) {
  auto q = StartWithDisplay("q", QuentorPath());
  // The status window's Qt form runs its start-up as far as the first cycle.
  ASSERT_TRUE(q->WaitForLines(1)) << q->Err();
  const std::string maps = ReadFile("/proc/" + std::to_string(q->Pid()) + "/maps");
  EXPECT_NE(maps.find(std::string(QUENTOR_BIN_DIR) + "/libquentor-qt.so"), std::string::npos);
  EXPECT_TRUE(MapsQt(q->Pid()));
  q->Signal(SIGTERM);
  EXPECT_EQ(q->Wait(), 0);
}

}  // namespace
