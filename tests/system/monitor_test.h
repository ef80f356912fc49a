// Fixture of the whole-program tests: a private folder with the example
// board's scenario and a profile path, a named-object namespace of the test's
// own, and quentor started headless on that board and profile.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "sim/board.h"
#include "tests/platform/temp_folder.h"
#include "tests/system/example_board.h"
#include "tests/system/quentor_process.h"

namespace testing_support {

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    ASSERT_FALSE(folder_.Path().empty());
    ns_ = "systest-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    scenario_ = folder_.File("board.ini");
    WriteFile(scenario_, kExampleBoard);
    profile_ = folder_.File("QUENTOR.INI");
  }
  void TearDown() override { sim::Board::Remove(scenario_); }

  // quentor --headless on the test's board and profile, with extra arguments;
  // its output goes to NAME.out and NAME.err in the folder.
  std::unique_ptr<QuentorProcess> StartQuentor(const std::string& name,
                                               std::vector<std::string> extra = {},
                                               const std::string& exe = QuentorPath()) {
    std::vector<std::string> args = {"--headless", "--board", "sim:" + scenario_, "--profile",
                                     profile_};
    args.insert(args.end(), extra.begin(), extra.end());
    auto p = std::make_unique<QuentorProcess>(exe, args, ns_, folder_.File(name + ".out"),
                                              folder_.File(name + ".err"));
    EXPECT_TRUE(p->Started());
    return p;
  }

  TempFolder folder_;
  std::string ns_;
  std::string scenario_;
  std::string profile_;
};

}  // namespace testing_support
