// The command-line check of a first start: quensettings against an empty
// configuration folder creates the profile folder and writes exactly the
// ten fixed values of a first run, and nothing else; what it prints is a
// profile of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/platform/temp_folder.h"

namespace {

using testing_support::ReadFile;

std::string RunTool(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  status = ::pclose(pipe);
  return out;
}

const std::string kTool = std::string(QUENTOR_BIN_DIR) + "/quensettings";
const std::string kGolden =
    std::string(QUENTOR_SOURCE_DIR) + "/tests/monitor/golden/first_run.ini";

TEST(QuenSettings, FirstRunAgainstAnEmptyFolder) {
  testing_support::TempFolder dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string config = dir.File("config");  // does not exist yet
  int status = -1;
  const std::string out =
      RunTool("env XDG_CONFIG_HOME=" + config + " HOME=" + dir.Path() + " " + kTool, status);
  ASSERT_EQ(status, 0) << out;
  const std::string profile = config + "/quentor/QUENTOR.INI";
  EXPECT_EQ(ReadFile(profile), ReadFile(kGolden));
  EXPECT_EQ(out.rfind("; profile: " + profile +
                          "\n[QUENTOR]\nMonitorTimer=60\nAnimeTimer=300\nAddrLM75=0xe800\n"
                          "Port0LM75=0x49\nPort1LM75=0x48\nPortLM78=0x295\n",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("\nLogFile=*\nLogDateTime=3\nMonitorWait=0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nDivisorFan1=255\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nLogFile=*\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nTempMaxChar=<\n"), std::string::npos) << out;

  // A second start changes nothing.
  RunTool("env XDG_CONFIG_HOME=" + config + " " + kTool, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(profile), ReadFile(kGolden));
}

TEST(QuenSettings, ProfileOption) {
  testing_support::TempFolder dir;
  const std::string profile = dir.File("other.ini");
  testing_support::WriteFile(profile, "[QUENTOR]\nMonitorTimer=5\n");
  int status = -1;
  const std::string out = RunTool(kTool + " --profile " + profile, status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("\nMonitorTimer=5\n"), std::string::npos) << out;
  EXPECT_EQ(ReadFile(profile).rfind("[QUENTOR]\nMonitorTimer=5\nAnimeTimer=300\n", 0), 0u);
  RunTool(kTool + " --profile 2>/dev/null", status);
  EXPECT_NE(status, 0);
}

// A profile that is not a regular file, or is larger than 1 MiB, is not read:
// one line says so, the defaults are printed and nothing is written to it.
TEST(QuenSettings, UnusableProfileGivesTheDefaultsAndANotice) {
  testing_support::TempFolder dir;
  const std::string huge = dir.File("huge.ini");
  testing_support::WriteFile(huge, "[QUENTOR]\nMonitorTimer=5\n" + std::string(1 << 20, ';'));
  const std::string fifo = dir.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, const char*> cases[] = {
      {huge, "larger than 1 MiB"}, {fifo, "not a regular file"}, {"/dev/zero", "not a regular file"}};
  for (const auto& [path, reason] : cases) {
    const std::string err = dir.File("err");
    int status = -1;
    const std::string out = RunTool(kTool + " --profile " + path + " 2>" + err, status);
    EXPECT_EQ(status, 0) << path;
    EXPECT_NE(out.find("\nMonitorTimer=60\n"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(err), "quensettings: " + path + ": " + reason +
                                 "; not read: the settings are the defaults, and nothing is "
                                 "written to it\n");
  }
  EXPECT_EQ(ReadFile(huge).rfind("[QUENTOR]\nMonitorTimer=5\n;", 0), 0u);
  EXPECT_EQ(ReadFile(huge).size(), 25u + (1u << 20));
}

// The output pasted as a profile loads to the same values, and nothing in it
// needs fixing: the file stays as pasted.
TEST(QuenSettings, OutputPastedBackIsTheSameProfile) {
  testing_support::TempFolder dir;
  const std::string first = dir.File("first.ini");
  testing_support::WriteFile(first,
                             "[QUENTOR]\nPortLM78=0x290\nAddrLM75=0x5000\nPort1LM75=0xFF\n"
                             "LogFile=/tmp/h.log\nLogDateTime=0x102\nCPUTemp=-2\n");
  int status = -1;
  const std::string out = RunTool(kTool + " --profile " + first, status);
  ASSERT_EQ(status, 0) << out;
  for (const char* line : {"\nPortLM78=0x290\n", "\nAddrLM75=0x5000\n", "\nPort1LM75=0xff\n",
                           "\nLogDateTime=2\n", "\nCPUTemp=-2\n"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << " in\n" << out;
  }
  const std::string pasted = dir.File("pasted.ini");
  testing_support::WriteFile(pasted, out);
  const std::string again = RunTool(kTool + " --profile " + pasted, status);
  ASSERT_EQ(status, 0) << again;
  const auto body = [](const std::string& text) { return text.substr(text.find('\n')); };
  EXPECT_EQ(body(again), body(out));
  EXPECT_EQ(ReadFile(pasted), out);
}

}  // namespace
