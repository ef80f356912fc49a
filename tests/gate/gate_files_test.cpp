// What ships with quengate beside the program: its systemd unit (checked by
// systemd-analyze, and hardened as it promises) and its man page (mdoc,
// clean for man --warnings); and the program's own command line manners.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/platform/shell.h"
#include "tests/platform/temp_folder.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

using Outcome = testing_support::ShellOutcome;
const auto& Shell = testing_support::RunShell;

const std::string kUnit = std::string(QUENTOR_SOURCE_DIR) + "/dist/systemd/quengate.service";
const std::string kManPage = std::string(QUENTOR_SOURCE_DIR) + "/dist/man/quengate.8";
const std::string kGate = std::string(QUENTOR_BIN_DIR) + "/quengate";
// The program as a shell command, in its source texts whatever the machine's
// language (gettext ignores LANGUAGE under C).
const std::string kRunGate = "LC_ALL=C '" + kGate + "'";

TEST(GateFiles, TheUnitVerifiesWithItsManPage) {
  TempFolder dir;
  // As installed, the unit names /usr/sbin/quengate; here it runs the build's.
  std::string unit = ReadFile(kUnit);
  // The closing space ends the program's path, so a longer name does not match and the arguments
  // after it survive the replacement.
  const std::string installed = "ExecStart=/usr/sbin/quengate ";
  const std::size_t at = unit.find(installed);
  ASSERT_NE(at, std::string::npos);
  unit.replace(at, installed.size(), "ExecStart=" + kGate + " ");
  WriteFile(dir.File("quengate.service"), unit);
  ASSERT_EQ(Shell("mkdir -p '" + dir.File("man/man8") + "' && cp '" + kManPage + "' '" +
                dir.File("man/man8") + "'").status, 0);
  const Outcome verify =
      Shell("MANPATH='" + dir.File("man") + "' systemd-analyze verify '" + dir.File("quengate.service") + "' 2>&1");
  EXPECT_EQ(verify.status, 0) << verify.out;
  // Checked apart from the status, so a warning that leaves the status at 0 still fails.
  EXPECT_EQ(verify.out, "");
}

TEST(GateFiles, TheUnitGrantsTheStartsCapabilitiesAloneWithoutNetworkOnAReadOnlySystem) {
  const std::string unit = ReadFile(kUnit);
  for (const char* line : {"\nCapabilityBoundingSet=CAP_SYS_RAWIO CAP_SETUID CAP_SETGID\n", "\nAmbientCapabilities=\n",
                           "\nNoNewPrivileges=yes\n", "\nProtectSystem=strict\n",
                           "\nPrivateNetwork=yes\n", "\nRuntimeDirectory=quentor\n",
                           "\nDevicePolicy=closed\n", "\nDeviceAllow=/dev/port rw\n",
                           "\nRestrictAddressFamilies=AF_UNIX\n", "\nGroup=quentor\n",
                           "\nSystemCallFilter=seccomp\n",
                           "\nExecStart=/usr/sbin/quengate --foreground --ioports /run/quentor/ioports\n",
                           "\nExecStartPre=+/usr/bin/cp /proc/ioports /run/quentor/ioports\n"}) {
    EXPECT_NE(unit.find(line), std::string::npos) << line;
  }
}

TEST(GateFiles, TheManPageHasNoWarnings) {
  // The order matters: standard error takes over the pipe first, then the formatted page is
  // discarded.
  const Outcome man = Shell("MANWIDTH=80 man --warnings -l '" + kManPage + "' 2>&1 > /dev/null");
  EXPECT_EQ(man.status, 0);
  EXPECT_EQ(man.out, "");
}

TEST(GateFiles, HelpVersionAndABadOption) {
  const Outcome help = Shell(kRunGate + " --help 2>/dev/null");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: quengate [OPTION]...\n", 0), 0u) << help.out;
  EXPECT_EQ(Shell(kRunGate + " --help 2>&1 >/dev/null").out, "") << "help goes to stdout";

  const Outcome version = Shell(kRunGate + " --version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quengate (QUENTOR) 1.50\n");

  // An empty socket path would silently serve the default one; a relative
  // one would put a daemon's socket and pid file in /.
  const struct {
    const char* args;
    const char* line;  // the first line, or its start
  } bad[] = {
      {"--frobnicate", "quengate: "},
      {"--socket", "quengate: "},
      {"stray", "quengate: unexpected argument \"stray\""},
      {"--socket ''", "quengate: --socket needs a path\n"},
      {"--foreground --socket ''", "quengate: --socket needs a path\n"},
      {"--socket gate.sock",
       "quengate: --socket \"gate.sock\" is relative: a daemon needs an absolute path\n"},
      {"--socket run/gate.sock --config /nonexistent",
       "quengate: --socket \"run/gate.sock\" is relative: a daemon needs an absolute path\n"},
  };
  for (const auto& b : bad) {
    const Outcome wrong = Shell(kRunGate + " " + b.args + " 2>&1 >/dev/null");
    EXPECT_EQ(wrong.status, 2) << b.args;
    const std::size_t firstLine = wrong.out.find('\n');
    ASSERT_NE(firstLine, std::string::npos) << b.args;
    EXPECT_EQ(wrong.out.rfind(b.line, 0), 0u) << wrong.out;
    EXPECT_EQ(wrong.out.substr(firstLine + 1, 28), "usage: quengate [OPTION]...\n") << wrong.out;
  }
}

}  // namespace
