// queninst as a whole process, against a service database and a system root
// in a temporary folder.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/ports/device_namespace.h"
#include "platform/ports/gate_probe.h"
#include "platform/ports/gate_protocol.h"
#include "platform/services/gate_driver_host.h"
#include "platform/services/service_device.h"
#include "sim/board.h"
#include "tests/gate/process_privileges.h"
#include "tests/installer/run_queninst.h"
#include "tests/platform/nested_file.h"
#include "tests/platform/shell.h"
#include "tests/platform/temp_folder.h"
#include "tests/system/example_board.h"
#include "tests/system/quentor_process.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

std::string Usage(const std::string& programName) {
  return "== QUENTOR.SYS INSTALL/UNINSTALL PROGRAM ==\n"
         "  Usage : " + programName + " <-i|-u>\n"
         "   -i ... Install device driver.\n"
         "   -u ... Uninstall device driver.\n";
}

// The registration queninst writes. The display name is spelled in bytes so
// that a full-width katakana (U+30C7 and so on) cannot pass: "VANTRELL 補助"
// followed by the half-width ﾃﾞﾊﾞｲｽﾄﾞﾗｲﾊﾞ (U+FF83 U+FF9E U+FF8A ...).
const std::string kRecord =
    "Name=QUENTOR\n"
    "DisplayName=VANTRELL \xe8\xa3\x9c\xe5\x8a\xa9"
    "\xef\xbe\x83\xef\xbe\x9e\xef\xbe\x8a\xef\xbe\x9e\xef\xbd\xb2\xef\xbd\xbd\xef\xbe\x84"
    "\xef\xbe\x9e\xef\xbe\x97\xef\xbd\xb2\xef\xbe\x8a\xef\xbe\x9e\n"
    "Type=1\n"
    "Start=2\n"
    "ErrorControl=1\n"
    "ImagePath=SYSTEM32\\DRIVERS\\QUENTOR.SYS\n";

// Every path below the folder with its kind and contents, for "nothing changed".
std::string Snapshot(const std::string& folder) {
  std::string listing;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    listing += it->path().string() + (it->is_directory() ? "/\n" : "\n" + ReadFile(it->path()));
  }
  return listing;
}

// A group other than nobody's, for the gate to serve.
gid_t ServedGroup(std::string& name) {
  for (const char* candidate : {"users", "staff", "adm", "daemon"}) {
    if (const group* g = getgrnam(candidate); g != nullptr && g->gr_gid != 65534) {
      name = candidate;
      return g->gr_gid;
    }
  }
  return 0;
}

class Queninst : public ::testing::Test {
 protected:
  void SetUp() override {
    chmod(dir_.Path().c_str(), 0755);  // an unprivileged child must reach the database
    setenv("QUENTOR_SCM_ROOT", Root().c_str(), 1);
    setenv("QUENTOR_SYSTEM_ROOT", dir_.File("windows").c_str(), 1);
    // The driver the service starts: the gate, here on a simulated board,
    // with its socket and pid file in the test's folder.
    groupId_ = ServedGroup(groupName_);
    WriteFile(dir_.File("board.ini"), testing_support::kExampleBoard);
    // The kernel's regions of a machine without drivers on the sensors'
    // ports (a container may show /proc/ioports without addresses).
    WriteFile(dir_.File("ioports"), "0000-0cf7 : PCI Bus 0000:00\n");
    WriteFile(dir_.File("quengate.conf"), "bus = sim:" + dir_.File("board.ini") + "\ngroup = " +
                                              groupName_ + "\nioports = " + dir_.File("ioports") +
                                              "\nuser = nobody\n");
    setenv("QUENTOR_GATE", Socket().c_str(), 1);
    setenv("QUENTOR_GATE_CONFIG", dir_.File("quengate.conf").c_str(), 1);
    setenv("QUENTOR_GATE_PROGRAM", dir_.File("sbin/quengate").c_str(), 1);
    win::RegisterGateDriverHost();
  }
  void TearDown() override {
    // A gate that a test left running ends with it.
    std::ifstream in(gate::PidFileFor(Socket()));
    pid_t pid = 0;
    if (in >> pid && pid > 0 && kill(pid, SIGTERM) == 0) {
      for (int i = 0; i < 500 && kill(pid, 0) == 0 && Exists(Socket()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    sim::Board::Remove(dir_.File("board.ini"));
    win::SetDriverHost(win::kGateServiceName, nullptr);
    for (const char* name : {"QUENTOR_GATE", "QUENTOR_GATE_CONFIG", "QUENTOR_GATE_PROGRAM"}) {
      unsetenv(name);
    }
  }

  std::string Root() const { return dir_.File("services"); }
  std::string Record() const { return Root() + "/QUENTOR.service"; }
  std::string Socket() const { return dir_.File("run/gate.sock"); }
  // The image in place: where a Windows installation keeps it (in its usual
  // mixed case), and the gate program that it maps to on Linux.
  void PlaceImage() const {
    PutNested(dir_, "windows/System32/drivers/QUENTOR.SYS", "MZ");
    std::filesystem::create_directories(dir_.File("sbin"));
    std::filesystem::create_symlink(std::string(QUENTOR_BIN_DIR) + "/quengate",
                                    dir_.File("sbin/quengate"));
  }

  QueninstOutcome Run(std::vector<std::string> args, bool unprivileged = false) const {
    QueninstRun run;
    run.args = std::move(args);
    run.programName = QueninstPath();
    run.unprivileged = unprivileged;
    return RunQueninst(run);
  }
  // The QUENTOR device opens exactly while the driver service runs.
  static bool DriverRuns() {
    return win::ServiceDeviceState("QUENTOR") == win::ERROR_SUCCESS;
  }

  TempFolder dir_;
  std::string groupName_;
  gid_t groupId_ = 0;
};

TEST_F(Queninst, WithoutExactlyOneArgumentPrintsTheUsageAndEnds) {
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> programName;
    std::string workingFolder;
    std::string shownName;
  } cases[] = {
      {{}, QueninstPath(), "", QueninstPath()},
      {{}, "./queninst", QUENTOR_BIN_DIR, "./queninst"},
      {{"-i", "-u"}, QueninstPath(), "", QueninstPath()},
      {{"-u", "-u"}, "./queninst", QUENTOR_BIN_DIR, "./queninst"},
      {{"-i", "x", "y"}, QueninstPath(), "", QueninstPath()},
  };
  for (const auto& c : cases) {
    QueninstRun run;
    run.args = c.args;
    run.programName = c.programName;
    run.workingFolder = c.workingFolder;
    const QueninstOutcome outcome = RunQueninst(run);
    EXPECT_EQ(outcome.status, 255) << c.shownName << " " << c.args.size();  // exit(-1)
    EXPECT_EQ(outcome.out, Usage(c.shownName));
    EXPECT_EQ(outcome.err, "");
  }
  EXPECT_FALSE(Exists(Root())) << "the usage touches no database";
}

// The usage text goes through the catalog of the user's language: a copy of
// queninst beside a catalog of the test's own (the project's catalogs need
// not translate it) speaks its words, and under C the source text stays.
TEST_F(Queninst, TheUsageIsInTheUsersLanguage) {
  std::filesystem::create_directories(dir_.File("bin"));
  const std::string catalogs = dir_.File(std::string("bin/") + QUENTOR_LOCALEDIR_FROM_BINDIR);
  std::filesystem::create_directories(catalogs + "/ja/LC_MESSAGES");
  std::filesystem::copy_file(QueninstPath(), dir_.File("bin/queninst"));
  WriteFile(dir_.File("ja.po"),
            "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
            "msgid \"== QUENTOR.SYS INSTALL/UNINSTALL PROGRAM ==\\n\"\nmsgstr \"(1)\\n\"\n\n"
            "msgid \"  Usage : %s <-i|-u>\\n\"\nmsgstr \"(2 %s)\\n\"\n\n"
            "msgid \"   -i ... Install device driver.\\n\"\nmsgstr \"(3)\\n\"\n\n"
            "msgid \"   -u ... Uninstall device driver.\\n\"\nmsgstr \"(4)\\n\"\n");
  ASSERT_EQ(testing_support::RunShell("msgfmt -o '" + catalogs + "/ja/LC_MESSAGES/quentor.mo' '" +
                                      dir_.File("ja.po") + "'")
                .status,
            0);
  const struct {
    std::vector<std::string> language;
    std::string out;
  } cases[] = {
      {{"LC_ALL=C.UTF-8", "LANGUAGE=ja"}, "(1)\n(2 ./queninst)\n(3)\n(4)\n"},
      {{"LC_ALL=C", "LANGUAGE=ja"}, Usage("./queninst")},
  };
  for (const auto& c : cases) {
    QueninstRun run;
    run.program = dir_.File("bin/queninst");
    run.programName = "./queninst";
    run.environment = c.language;
    const QueninstOutcome outcome = RunQueninst(run);
    EXPECT_EQ(outcome.status, 255) << c.language[0];
    EXPECT_EQ(outcome.out, c.out) << c.language[0];
    EXPECT_EQ(outcome.err, "") << c.language[0];
  }
}

TEST_F(Queninst, AnyArgumentButMinusUInstallsAndStartsTheDriver) {
  PlaceImage();
  for (const char* option : {"-i", "-x", "/i", "-I", "i", "-u-", ""}) {
    const QueninstOutcome outcome = Run({option});
    EXPECT_EQ(outcome.status, 1) << option;
    EXPECT_EQ(outcome.out + outcome.err, "") << option;
    EXPECT_EQ(ReadFile(Record()), kRecord) << option;
    EXPECT_TRUE(DriverRuns()) << option;
    ASSERT_EQ(Run({"-u"}).status, 1);
  }
}

TEST_F(Queninst, MinusUInAnyCaseStopsAndRemovesTheDriver) {
  PlaceImage();
  for (const char* option : {"-u", "-U"}) {
    ASSERT_EQ(Run({"-i"}).status, 1);
    ASSERT_TRUE(DriverRuns());
    const QueninstOutcome outcome = Run({option});
    EXPECT_EQ(outcome.status, 1) << option;
    EXPECT_EQ(outcome.out + outcome.err, "") << option;
    EXPECT_FALSE(DriverRuns()) << option;
    EXPECT_TRUE(std::filesystem::is_empty(Root())) << option;
  }
}

TEST_F(Queninst, SecondInstallKeepsTheRegistrationAndTriesTheStartAgain) {
  // The image is not in place yet: registered, but the start fails, and says
  // why in one line.
  QueninstOutcome outcome = Run({"-i"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "queninst: the port-access service QUENTOR did not start: the gate program quengate is "
            "not found (not installed, or $QUENTOR_GATE_PROGRAM names no program)\n");
  EXPECT_FALSE(DriverRuns());
  struct stat before {};
  ASSERT_EQ(stat(Record().c_str(), &before), 0);

  PlaceImage();
  outcome = Run({"-i"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out + outcome.err, "");
  EXPECT_TRUE(DriverRuns()) << "the second install starts the registered service";
  struct stat after {};
  ASSERT_EQ(stat(Record().c_str(), &after), 0);
  EXPECT_EQ(ReadFile(Record()), kRecord);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the record was not rewritten";

  // A third install meets a running service; nothing changes.
  EXPECT_EQ(Run({"-i"}).status, 1);
  EXPECT_TRUE(DriverRuns());
  EXPECT_EQ(ReadFile(Record()), kRecord);
}

TEST_F(Queninst, UninstallOfAnUnregisteredServiceStillEndsWithOne) {
  for (int pass = 0; pass < 2; ++pass) {
    const QueninstOutcome outcome = Run({"-u"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out + outcome.err, "");
    EXPECT_TRUE(std::filesystem::is_empty(Root()));
  }
}

TEST_F(Queninst, TheDeviceOpensOnlyWhileTheDriverRuns) {
  win::RegisterServiceDevice("QUENTOR");
  const auto open = [] {
    return win::CreateFileA("\\\\.\\QUENTOR", win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                            win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr) != nullptr;
  };
  EXPECT_FALSE(open());
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(Run({"-i"}).status, 1);
  EXPECT_FALSE(open()) << "registered, but not started without its image";
  PlaceImage();
  ASSERT_EQ(Run({"-i"}).status, 1);
  EXPECT_TRUE(open());
  ASSERT_EQ(Run({"-u"}).status, 1);
  EXPECT_FALSE(open());
  win::UnregisterDevice("QUENTOR");
}

// Without write access to the database the manager does not open: exit
// status 0, no output, and nothing changes, for either option.
TEST_F(Queninst, WithoutWriteAccessBothOptionsEndWithZeroAndChangeNothing) {
  PlaceImage();
  ASSERT_EQ(Run({"-i"}).status, 1);
  ASSERT_TRUE(DriverRuns());
  const bool asRoot = geteuid() == 0;
  if (!asRoot) chmod(Root().c_str(), 0555);  // as root the child runs as nobody instead

  const struct {
    const char* what;
    std::string root;
  } setups[] = {
      {"registered, running driver", Root()},
      {"database missing, parent not writable", dir_.File("windows/services")},
      {"database below a regular file", dir_.File("windows/System32/drivers/QUENTOR.SYS/db")},
  };
  if (!asRoot) chmod(dir_.File("windows").c_str(), 0555);
  for (const auto& setup : setups) {
    setenv("QUENTOR_SCM_ROOT", setup.root.c_str(), 1);
    for (const char* option : {"-i", "-u"}) {
      const std::string before = Snapshot(dir_.Path());
      const QueninstOutcome outcome = Run({option}, true);
      EXPECT_EQ(outcome.status, 0) << setup.what << " " << option;
      EXPECT_EQ(outcome.out + outcome.err, "") << setup.what << " " << option;
      EXPECT_EQ(Snapshot(dir_.Path()), before) << setup.what << " " << option;
    }
  }

  // The same database with the rights: the uninstall now goes through, so the
  // refusals above came from the missing rights alone.
  setenv("QUENTOR_SCM_ROOT", Root().c_str(), 1);
  chmod(Root().c_str(), 0755);
  EXPECT_TRUE(DriverRuns());
  EXPECT_EQ(Run({"-u"}).status, 1);
  EXPECT_FALSE(DriverRuns());
  EXPECT_FALSE(Exists(Record()));
}

// The whole road on a machine without systemd: the install starts the gate
// as a daemon, a monitor of an ordinary user in the gate's group reads the
// board through it, and the uninstall ends it and takes its socket away.
TEST_F(Queninst, TheGateRunsFromInstallToUninstallAndTheMonitorReadsThroughIt) {
  if (geteuid() != 0) GTEST_SKIP() << "runs the monitor as another user";
  ASSERT_FALSE(groupName_.empty());
  PlaceImage();
  ASSERT_EQ(Run({"-i"}).status, 1);
  pid_t gatePid = 0;
  ASSERT_TRUE(win::GateAnswers(Socket(), &gatePid));
  EXPECT_EQ(ReadFile(gate::PidFileFor(Socket())), std::to_string(gatePid) + "\n");
  struct stat st {};
  ASSERT_EQ(stat(Socket().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(st.st_gid, groupId_);
  EXPECT_TRUE(DriverRuns());
  // The daemon keeps no privilege and no file system but its socket's folder.
  const testing_support::ProcessPrivileges gate = testing_support::ReadPrivileges(gatePid);
  EXPECT_EQ(gate["CapEff"], testing_support::kNoCapabilities);
  EXPECT_EQ(gate["CapPrm"], testing_support::kNoCapabilities);
  EXPECT_EQ(gate["CapBnd"], testing_support::kNoCapabilities);
  EXPECT_EQ(gate.root, Socket().substr(0, Socket().rfind('/')));

  const auto monitor = [this](const std::string& name) {
    const std::string profile = dir_.File(name + ".ini");
    WriteFile(profile, "[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\n");
    EXPECT_EQ(chown(profile.c_str(), 65534, 65534), 0);
    return std::make_unique<testing_support::QuentorProcess>(
        testing_support::QuentorPath(),
        std::vector<std::string>{"--headless", "--board", "hw", "--profile", profile},
        "queninst-" + std::to_string(getpid()) + "-" + name, dir_.File(name + ".out"),
        dir_.File(name + ".err"), testing_support::RunAs{65534, 65534, {groupId_}});
  };
  auto during = monitor("during");
  ASSERT_TRUE(during->WaitForLines(1)) << during->Err();
  EXPECT_EQ(during->Out(), std::string(testing_support::kExampleBoardLine) + "\n");
  during->Signal(SIGTERM);
  EXPECT_EQ(during->Wait(), 0);

  ASSERT_EQ(Run({"-u"}).status, 1);
  EXPECT_FALSE(win::GateAnswers(Socket()));
  EXPECT_FALSE(Exists(Socket())) << "the socket is gone";
  EXPECT_FALSE(Exists(gate::PidFileFor(Socket())));
  EXPECT_FALSE(win::IsGateProcess(gatePid)) << "the gate process has ended";
  EXPECT_FALSE(DriverRuns());
  EXPECT_TRUE(std::filesystem::is_empty(Root()));

  auto after = monitor("after");
  EXPECT_EQ(after->Wait(), 1);
  EXPECT_EQ(after->Out(), "");
}

// Without systemd, a gate that cannot start (here: its group does not exist)
// gives its own reason in one line on standard error; the service stays
// registered and stopped, and the exit status still says only that the
// service manager was opened.
TEST_F(Queninst, AGateThatCannotStartGivesItsReason) {
  PlaceImage();
  WriteFile(dir_.File("quengate.conf"), "bus = sim:" + dir_.File("board.ini") +
                                            "\nuser = nobody\ngroup = no-such-group-here\nioports = " +
                                            dir_.File("ioports") + "\n");
  const QueninstOutcome outcome = Run({"-i"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "queninst: the port-access service QUENTOR did not start: quengate: group "
            "no-such-group-here does not exist (create it with groupadd --system no-such-group-here, "
            "or name "
            "another with --group)\n");
  EXPECT_EQ(ReadFile(Record()), kRecord);
  EXPECT_FALSE(DriverRuns());
}

// With systemd running, queninst leaves the gate to it, through systemctl
// and journalctl, which here are stand-ins first (and alone) on PATH: the
// only commands queninst can find are the ones the test gives it. The
// stand-in systemctl records its arguments and does what systemd would do
// with the unit, in one of three manners (SYSTEMCTL_MODE):
//   forking  the start returns once this build's gate serves the test's board;
//   simple   as quengate.service (Type=simple): the start returns at once, the
//            gate runs in the foreground with its standard error in the
//            stand-in journal, and is-active says "failed" once it has ended;
//   fails    the start fails as real systemctl does, with its notes around
//            the reason.
// The stand-in journalctl gives the journal's last line.
class QueninstUnderSystemd : public Queninst {
 protected:
  void SetUp() override {
    Queninst::SetUp();
    PlaceImage();
    std::filesystem::create_directories(dir_.File("systemd/system"));
    std::filesystem::create_directories(dir_.File("bin"));
    std::filesystem::create_directories(dir_.File("run"));
    PutProgram("systemctl",
               "#!/bin/sh\n"
               "echo \"$*\" >> \"$SYSTEMCTL_LOG\"\n"
               "run=${QUENTOR_GATE%/*}\n"
               "case \"$1\" in\n"
               "enable)\n"
               "  if [ \"$SYSTEMCTL_MODE\" = fails ]; then\n"
               "    [ \"$2\" = --now ] && echo 'Created symlink /etc/systemd/system/multi-user.target."
               "wants/quengate.service \xe2\x86\x92 /lib/systemd/system/quengate.service.' >&2\n"
               "    echo 'Job for quengate.service failed because the control process exited with "
               "error code.' >&2\n"
               "    echo 'See \"systemctl status quengate.service\" and \"journalctl -xeu "
               "quengate.service\" for details.' >&2\n"
               "    exit 1\n"
               "  fi\n"
               "  [ \"$2\" = --now ] || exit 0\n"
               "  if [ \"$SYSTEMCTL_MODE\" = simple ]; then\n"
               "    ( \"$QUENTOR_GATE_PROGRAM\" --foreground --socket \"$QUENTOR_GATE\" --config "
               "\"$QUENTOR_GATE_CONFIG\" 2>> \"$JOURNAL\"; echo $? > \"$run/unit.exit\" ) "
               "</dev/null >/dev/null 2>&1 &\n"
               "    exit 0\n"
               "  fi\n"
               "  exec \"$QUENTOR_GATE_PROGRAM\" --socket \"$QUENTOR_GATE\" --config "
               "\"$QUENTOR_GATE_CONFIG\" ;;\n"
               "disable)\n"
               "  if [ \"$2\" = --now ] && [ -f \"$run/quengate.pid\" ]; then\n"
               "    read -r pid < \"$run/quengate.pid\"; kill \"$pid\"\n"
               "  fi ;;\n"
               "is-active)\n"
               "  if [ -f \"$run/unit.exit\" ]; then\n"
               "    echo 'is-active -> failed' >> \"$SYSTEMCTL_LOG\"; echo failed; exit 3\n"
               "  fi\n"
               "  echo active ;;\n"
               "*) exit 5 ;;\n"
               "esac\n");
  }

  void PutProgram(const std::string& name, const std::string& text) const {
    WriteFile(dir_.File("bin/" + name), text);
    ASSERT_EQ(chmod(dir_.File("bin/" + name).c_str(), 0755), 0);
  }
  // journalctl as it answers (the journal's last line), or, with fails, as
  // on a machine whose journal cannot be read.
  void PutJournalctl(bool fails) const {
    PutProgram("journalctl",
               "#!/bin/sh\n"
               "echo \"$*\" >> \"$JOURNALCTL_LOG\"\n" +
                   std::string(fails ? "echo 'No journal files were found.' >&2; exit 1\n" : "") +
                   "last=\n"
                   "if [ -f \"$JOURNAL\" ]; then\n"
                   "  while IFS= read -r line; do last=$line; done < \"$JOURNAL\"\n"
                   "fi\n"
                   "[ -n \"$last\" ] && printf '%s\\n' \"$last\"\n"
                   "exit 0\n");
  }

  QueninstOutcome RunUnder(const char* option, const char* mode) const {
    QueninstRun r;
    r.args = {option};
    r.programName = QueninstPath();
    r.environment = {"PATH=" + dir_.File("bin"),
                     "QUENTOR_SYSTEMD_DIR=" + dir_.File("systemd/system"),
                     "SYSTEMCTL_LOG=" + SystemctlLog(),
                     "JOURNALCTL_LOG=" + dir_.File("journalctl.log"),
                     "JOURNAL=" + dir_.File("journal"),
                     std::string("SYSTEMCTL_MODE=") + mode};
    return RunQueninst(r);
  }
  // What queninst asked systemctl, less its polls of is-active (how many
  // there are before the gate ends depends on the machine's speed).
  std::string Asked() const {
    std::istringstream in(ReadFile(SystemctlLog()));
    std::string asked;
    for (std::string line; std::getline(in, line);) {
      if (line != "is-active quengate.service") asked += line + "\n";
    }
    return asked;
  }
  std::string SystemctlLog() const { return dir_.File("systemctl.log"); }
  // A gate that ends at once: its group does not exist.
  void BreakTheGate() const {
    WriteFile(dir_.File("quengate.conf"), "bus = sim:" + dir_.File("board.ini") +
                                              "\nuser = nobody\ngroup = no-such-group-here\n"
                                              "ioports = " + dir_.File("ioports") + "\n");
  }
  void Forget() const {
    for (const char* name : {"systemctl.log", "journalctl.log", "journal", "run/unit.exit"}) {
      std::filesystem::remove(dir_.File(name));
    }
  }
};

constexpr const char* kNotStarted = "queninst: the port-access service QUENTOR did not start: ";
constexpr const char* kJobFailed =
    "Job for quengate.service failed because the control process exited with error code.";
constexpr const char* kNoGroup =
    "quengate: group no-such-group-here does not exist (create it with groupadd --system "
    "no-such-group-here, or name another with --group)";

// -i runs "systemctl enable --now quengate.service" (registered to start
// with the machine), and the service counts as running only once the gate
// answers; -u runs "systemctl disable --now quengate.service". A systemctl
// that fails leaves the service registered and stopped, and its reason (not
// its notes) is said in one line.
TEST_F(QueninstUnderSystemd, TheUnitIsStartedAndStoppedThroughSystemctl) {
  QueninstOutcome outcome = RunUnder("-i", "fails");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, kNotStarted + std::string(kJobFailed) + "\n") << "no journalctl at all";
  EXPECT_EQ(Asked(), "enable --now quengate.service\n");
  EXPECT_EQ(ReadFile(Record()), kRecord) << "registered all the same";
  EXPECT_FALSE(DriverRuns());

  Forget();
  outcome = RunUnder("-i", "forking");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out + outcome.err, "");
  EXPECT_EQ(Asked(), "enable --now quengate.service\n");
  EXPECT_TRUE(DriverRuns());
  EXPECT_TRUE(win::GateAnswers(Socket()));

  Forget();
  outcome = RunUnder("-u", "forking");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out + outcome.err, "");
  EXPECT_EQ(Asked(), "disable --now quengate.service\n");
  EXPECT_FALSE(Exists(Socket())) << "the socket is gone";
  EXPECT_FALSE(DriverRuns());
  EXPECT_TRUE(std::filesystem::is_empty(Root()));
}

// quengate.service is Type=simple: systemctl's start succeeds although the
// gate ends at once. queninst stops waiting at the first "failed" of
// is-active and says the gate's own last line from the journal; where
// systemctl failed, its reason stands beside that line. A journal that
// cannot be read, or no journalctl at all, leaves systemctl's reason, or
// what is-active said.
TEST_F(QueninstUnderSystemd, AGateThatEndsAtOnceGivesItsOwnReason) {
  BreakTheGate();
  const std::string cpLine = "cp: cannot stat '/proc/ioports': No such file or directory";
  const struct {
    const char* what;
    const char* mode;
    std::optional<bool> journalctlFails;  // nullopt: no journalctl
    std::string journal;                  // before the start
    std::string reason;
    std::string asked;
  } cases[] = {
      {"simple, journal", "simple", false, "", kNoGroup,
       "enable --now quengate.service\nis-active -> failed\n"},
      {"simple, journal unreadable", "simple", true, "",
       "quengate.service ended at once (see journalctl -u quengate.service)",
       "enable --now quengate.service\nis-active -> failed\n"},
      {"simple, no journalctl", "simple", std::nullopt, "",
       "quengate.service ended at once (see journalctl -u quengate.service)",
       "enable --now quengate.service\nis-active -> failed\n"},
      {"systemctl fails, journal", "fails", false, "an older line\n" + cpLine + "\n",
       cpLine + " (systemctl: " + kJobFailed + ")", "enable --now quengate.service\n"},
      {"systemctl fails, journal unreadable", "fails", true, cpLine + "\n", kJobFailed,
       "enable --now quengate.service\n"},
  };
  for (const auto& c : cases) {
    Forget();
    std::filesystem::remove(dir_.File("bin/journalctl"));
    if (c.journalctlFails) PutJournalctl(*c.journalctlFails);
    if (!c.journal.empty()) WriteFile(dir_.File("journal"), c.journal);
    const QueninstOutcome outcome = RunUnder("-i", c.mode);
    EXPECT_EQ(outcome.status, 1) << c.what;
    EXPECT_EQ(outcome.out, "") << c.what;
    EXPECT_EQ(outcome.err, kNotStarted + c.reason + "\n") << c.what;
    EXPECT_EQ(Asked(), c.asked) << c.what;
    if (c.journalctlFails) {
      // The gate's own lines, since the start, without systemd's about it.
      const std::string asked = ReadFile(dir_.File("journalctl.log"));
      EXPECT_TRUE(std::regex_match(asked, std::regex("_SYSTEMD_UNIT=quengate\\.service --since "
                                                     "@[0-9]+ -n 1 -o cat --no-pager --quiet\n")))
          << c.what << ": " << asked;
    }
    EXPECT_EQ(ReadFile(Record()), kRecord) << c.what;
    EXPECT_FALSE(DriverRuns()) << c.what;
  }
}

// The unit's place in the machine's start follows queninst whether or not a
// gate answers: -u disables (and stops) a unit whose gate has failed, and -i
// enables the unit when a gate answers already.
TEST_F(QueninstUnderSystemd, EnablingAndDisablingDoNotDependOnARunningGate) {
  BreakTheGate();
  ASSERT_EQ(RunUnder("-i", "simple").status, 1);
  ASSERT_FALSE(DriverRuns());
  Forget();
  QueninstOutcome outcome = RunUnder("-u", "simple");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out + outcome.err, "");
  EXPECT_EQ(Asked(), "disable --now quengate.service\n") << "a failed unit is disabled";
  EXPECT_TRUE(std::filesystem::is_empty(Root()));

  // A service that is not registered is not queninst's to disable.
  Forget();
  EXPECT_EQ(RunUnder("-u", "simple").status, 1);
  EXPECT_EQ(Asked(), "");

  WriteFile(dir_.File("quengate.conf"), "bus = sim:" + dir_.File("board.ini") + "\ngroup = " +
                                            groupName_ + "\nioports = " + dir_.File("ioports") +
                                            "\nuser = nobody\n");
  Forget();
  ASSERT_EQ(RunUnder("-i", "forking").status, 1);
  ASSERT_TRUE(DriverRuns());
  Forget();
  outcome = RunUnder("-i", "forking");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out + outcome.err, "");
  EXPECT_EQ(Asked(), "enable quengate.service\n") << "enabled, and no second gate started";
  EXPECT_TRUE(DriverRuns());
  EXPECT_EQ(ReadFile(Record()), kRecord);

  Forget();
  EXPECT_EQ(RunUnder("-u", "forking").status, 1);
  EXPECT_EQ(Asked(), "disable --now quengate.service\n");
  EXPECT_FALSE(DriverRuns());
}

}  // namespace
