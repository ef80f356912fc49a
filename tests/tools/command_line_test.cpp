// The command-line manners of every program, as a user meets them: --help on
// standard output with status 0, --version with the build's version, a bad
// option as one line and the usage on standard error with status 2, values
// as "--opt VALUE" and "--opt=VALUE" alike, and "--" ending the options.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "quentor_version.h"
#include "tests/platform/temp_folder.h"
#include "tests/system/quentor_process.h"

namespace {

using testing_support::QuentorProcess;
using testing_support::TempFolder;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome Execute(const std::string& program, const std::vector<std::string>& args) {
  TempFolder folder;
  QuentorProcess process(std::string(QUENTOR_BIN_DIR) + "/" + program, args, "cli-" + program,
                         folder.File("out"), folder.File("err"));
  const int status = process.Wait();
  return {status, process.Out(), process.Err()};
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Every program built here (quengate, quenexporter and quengraph when they exist).
std::vector<std::string> Programs() {
  std::vector<std::string> names;
  std::stringstream list(QUENTOR_CLI_PROGRAMS);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

TEST(CommandLine, EveryProgramAnswersHelpVersionAndABadOption) {
  ASSERT_GE(Programs().size(), 5u);
  for (const std::string& program : Programs()) {
    SCOPED_TRACE(program);
    const Outcome help = Execute(program, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: " + program + " ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const Outcome version = Execute(program, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, program + " (QUENTOR) " QUENTOR_VERSION_TEXT "\n");
    EXPECT_EQ(version.err, "");

    // queninst installs for any single word but -u: only --help and
    // --version are options there (tests/installer covers the rest).
    if (program == "queninst") continue;
    for (const char* bad : {"--no-such-option", "--help=yes", "-?"}) {
      const Outcome run = Execute(program, {bad});
      EXPECT_EQ(run.status, 2) << bad;
      EXPECT_EQ(run.out, "") << bad;
      EXPECT_EQ(run.err.rfind(program + ": ", 0), 0u) << bad << ": " << run.err;
      EXPECT_NE(FirstLine(run.err).find(std::string(bad).substr(0, 6)), std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find("\nusage: " + program + " "), std::string::npos) << run.err;
    }
  }
}

TEST(CommandLine, AValueFollowsTheOptionOrItsEqualsSign) {
  TempFolder folder;
  const std::string profile = folder.File("QUENTOR.INI");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--profile", profile}, {"--profile=" + profile}, {"-p", profile}}) {
    const Outcome run = Execute("quensettings", args);
    EXPECT_EQ(run.status, 0) << args[0] << run.err;
    EXPECT_EQ(FirstLine(run.out), "; profile: " + profile) << args[0];
  }
  const struct {
    std::string program;
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {"quenctl", {"--timeout", "soon", "127.0.0.1", "test"}, "'soon'"},
      {"quenctl", {"--timeout=soon", "127.0.0.1", "test"}, "'soon'"},
      {"quenctl", {"127.0.0.1", "test", "--timeout"}, "'--timeout' needs a value"},
      {"quentor", {"--udp-port", "65536"}, "not '65536'"},
      {"quentor", {"--udp-port=-1"}, "not '-1'"},
      {"quentor", {"--board=nowhere"}, "not 'nowhere'"},
      {"quensettings", {"--profile="}, "needs a file name"},
  };
  for (const auto& c : refused) {
    const Outcome run = Execute(c.program, c.args);
    EXPECT_EQ(run.status, 2) << c.program << " " << c.args[0];
    EXPECT_NE(FirstLine(run.err).find(c.message), std::string::npos) << run.err;
  }
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
  // After "--" an option's name is an operand like any other.
  const Outcome settings = Execute("quensettings", {"--", "--profile"});
  EXPECT_EQ(settings.status, 2);
  EXPECT_EQ(FirstLine(settings.err), "quensettings: unexpected argument '--profile'");

  const Outcome monitor = Execute("quentor", {"--headless", "--", "--help"});
  EXPECT_EQ(monitor.status, 2);
  EXPECT_EQ(FirstLine(monitor.err), "quentor: unexpected argument '--help'");

  // quensim's options end at FILE: a file named like an option is read as one.
  TempFolder folder;
  const std::string dashed = folder.File("--help");
  const Outcome sim = Execute("quensim", {"--", dashed, "get"});
  EXPECT_EQ(sim.status, 1) << sim.out;
  EXPECT_NE(sim.err.find(dashed), std::string::npos) << sim.err;
}

}  // namespace
