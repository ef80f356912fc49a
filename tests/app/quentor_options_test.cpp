// quentor's command line: the board choices, --board auto as the default,
// --print-wiring only with it, and the bad values that end with status 2.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/quentor_options.h"

namespace {

struct Parsed {
  std::optional<int> status;
  QuentorOptions options;
};

Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "quentor");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed p;
  testing::internal::CaptureStderr();
  p.status = ParseQuentorOptions(static_cast<int>(args.size()), argv.data(), p.options);
  testing::internal::GetCapturedStderr();
  return p;
}

TEST(QuentorOptions, BoardChoicesWithAutoTheDefault) {
  const struct {
    std::vector<std::string> args;
    std::string board;
    bool printWiring;
  } cases[] = {
      {{}, "auto", false},
      {{"--board", "auto"}, "auto", false},
      {{"--board=hw"}, "hw", false},
      {{"--board", "hwmon"}, "hwmon", false},
      {{"--board", "hwmon:/etc/board.wiring"}, "hwmon:/etc/board.wiring", false},
      {{"--board", "sim"}, "sim", false},
      {{"--board", "sim:board.ini"}, "sim:board.ini", false},
      {{"--print-wiring"}, "auto", true},
      {{"--board", "auto", "--print-wiring"}, "auto", true},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.status, std::nullopt) << testing::PrintToString(c.args);
    EXPECT_EQ(p.options.board, c.board) << testing::PrintToString(c.args);
    EXPECT_EQ(p.options.printWiring, c.printWiring) << testing::PrintToString(c.args);
  }
}

TEST(QuentorOptions, BadBoardsAndAPrintWiringWithoutAutoAreBadUsage) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--board", "automatic"},
                                             {"--board", "Auto"},
                                             {"--board", ""},
                                             {"--board", "hw", "--print-wiring"},
                                             {"--print-wiring", "--board", "hwmon"},
                                             {"--board", "sim:x", "--print-wiring"}}) {
    EXPECT_EQ(Parse(args).status, 2) << testing::PrintToString(args);
  }
}

}  // namespace
