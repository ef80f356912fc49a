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

// With systemd running, queninst leaves the gate to it: "systemctl enable
// --now quengate.service" on -i (the service is registered to start with the
// machine), "systemctl disable --now quengate.service" on -u, and the
// service counts as running only once the gate answers. A stand-in
// systemctl records its arguments and does what systemd would do with the
// unit (here: runs this build's gate on the test's board, or ends it). A
// systemctl that fails leaves the service registered and stopped, and its
// reason is said in one line.
TEST_F(Queninst, WithSystemdTheUnitIsStartedAndStoppedThroughSystemctl) {
  PlaceImage();
  std::filesystem::create_directories(dir_.File("systemd/system"));
  std::filesystem::create_directories(dir_.File("bin"));
  const std::string log = dir_.File("systemctl.log");
  const std::string systemctl = dir_.File("bin/systemctl");
  WriteFile(systemctl,
            "#!/bin/sh\n"
            "echo \"$*\" >> \"$SYSTEMCTL_LOG\"\n"
            "if [ -n \"$SYSTEMCTL_FAILS\" ]; then\n"
            "  echo 'Job for quengate.service failed because the control process exited with "
            "error code.' >&2; exit 1\n"
            "fi\n"
            "case \"$1 $2 $3\" in\n"
            "'enable --now quengate.service') exec \"$QUENTOR_GATE_PROGRAM\" --socket "
            "\"$QUENTOR_GATE\" --config \"$QUENTOR_GATE_CONFIG\" ;;\n"
            "'disable --now quengate.service') kill \"$(cat \"${QUENTOR_GATE%/*}/quengate.pid\")\" ;;\n"
            "*) exit 5 ;;\n"
            "esac\n");
  ASSERT_EQ(chmod(systemctl.c_str(), 0755), 0);
  const auto run = [&](const char* option, bool fails) {
    QueninstRun r;
    r.args = {option};
    r.programName = QueninstPath();
    r.environment = {"PATH=" + dir_.File("bin") + ":" + getenv("PATH"),
                     "QUENTOR_SYSTEMD_DIR=" + dir_.File("systemd/system"),
                     "SYSTEMCTL_LOG=" + log};
    if (fails) r.environment.push_back("SYSTEMCTL_FAILS=1");
    return RunQueninst(r);
  };

  QueninstOutcome outcome = run("-i", true);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "queninst: the port-access service QUENTOR did not start: Job for quengate.service "
            "failed because the control process exited with error code.\n");
  EXPECT_EQ(ReadFile(log), "enable --now quengate.service\n");
  EXPECT_EQ(ReadFile(Record()), kRecord) << "registered all the same";
  EXPECT_FALSE(DriverRuns());

  outcome = run("-i", false);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out + outcome.err, "");
  EXPECT_EQ(ReadFile(log), "enable --now quengate.service\nenable --now quengate.service\n");
  EXPECT_TRUE(DriverRuns());
  EXPECT_TRUE(win::GateAnswers(Socket()));

  outcome = run("-u", false);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out + outcome.err, "");
  EXPECT_EQ(ReadFile(log),
            "enable --now quengate.service\nenable --now quengate.service\n"
            "disable --now quengate.service\n");
  EXPECT_FALSE(Exists(Socket())) << "the socket is gone";
  EXPECT_FALSE(DriverRuns());
  EXPECT_TRUE(std::filesystem::is_empty(Root()));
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

}  // namespace
