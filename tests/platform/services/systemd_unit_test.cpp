#include "platform/services/systemd_unit.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/services/quiet_run.h"

namespace win {
namespace {

// systemctl writes its notes (links made and removed, SysV scripts, where to
// read more) on standard error around its reason; the reason is what is said.
TEST(SystemctlReason, IsTheFirstLineThatIsNoNote) {
  const struct {
    std::string err;
    std::string reason;
  } cases[] = {
      {"", ""},
      {"\n  \n", ""},
      {"Job for quengate.service failed because the control process exited with error code.\n"
       "See \"systemctl status quengate.service\" and \"journalctl -xeu quengate.service\" for "
       "details.\n",
       "Job for quengate.service failed because the control process exited with error code."},
      {"Created symlink /etc/systemd/system/multi-user.target.wants/quengate.service \xe2\x86\x92 "
       "/lib/systemd/system/quengate.service.\r\n\r\n"
       "Failed to start quengate.service: Unit quengate.service has a bad unit file setting.\r\n",
       "Failed to start quengate.service: Unit quengate.service has a bad unit file setting."},
      {"Synchronizing state of quengate.service with SysV service script with "
       "/lib/systemd/systemd-sysv-install.\n"
       "Executing: /lib/systemd/systemd-sysv-install enable quengate\n"
       "Removed \"/etc/systemd/system/multi-user.target.wants/quengate.service\".\n"
       "  Failed to enable unit: Unit file quengate.service does not exist.  ",
       "Failed to enable unit: Unit file quengate.service does not exist."},
      {"See \"systemctl status quengate.service\" for details.\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemctlReason(c.err), c.reason) << c.err;
}

TEST(LastLine, IsTheLastLineThatIsNotBlankTrimmed) {
  const struct {
    std::string text;
    std::string line;
  } cases[] = {
      {"", ""},
      {" \n\t\r\n", ""},
      {"one", "one"},
      {"one\ntwo\n", "two"},
      {"one\n  two words \r\n\n\n", "two words"},
  };
  for (const auto& c : cases) EXPECT_EQ(LastLine(c.text), c.line) << c.text;
}

TEST(RunQuietly, KeepsBothStreamsAndTheStatusAndSaysWhyAProgramDoesNotRun) {
  const QuietOutcome said =
      RunQuietly({"/bin/sh", "-c", "echo out; echo err >&2; read x; echo \"[$x]\"; exit 3"}, false);
  EXPECT_EQ(said.status, 3);
  EXPECT_EQ(said.out, "out\n[]\n") << "standard input is /dev/null";
  EXPECT_EQ(said.err, "err\n");
  const QuietOutcome missing = RunQuietly({"no-such-program-here-at-all"}, true);
  EXPECT_EQ(missing.status, -1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "no-such-program-here-at-all: No such file or directory");
}

}  // namespace
}  // namespace win
