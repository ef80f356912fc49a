// quengate end to end: the gate as root on the simulated board, monitors as
// unprivileged users reading through it; who may connect; the allow-list;
// the ranges a kernel driver holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "tests/gate/gate_test.h"
#include "tests/system/driver_box.h"
#include "tests/gate/process_privileges.h"
#include "tests/system/example_board.h"

namespace {

using testing_support::GateTest;
using testing_support::RawGateClient;
using testing_support::WriteFile;

const std::string kBoardLine = std::string(testing_support::kExampleBoardLine) + "\n";
const std::string kDriverBox = testing_support::kDriverBoxWithSteps;

using GateAccess = GateTest;

// The example board, and one whose second LM75 does not acknowledge (the
// failed transaction's road: the status read again, its device error
// cleared): through the gate a member's monitor prints what a monitor on the
// board directly prints, both streams byte for byte.
TEST_F(GateAccess, AMemberOfTheGroupReadsTheLineOfDirectAccessByteForByte) {
  const struct {
    const char* what;
    const char* extra;  // added to the example board
    const char* inLine;
    const char* inErr;
  } cases[] = {
      {"the example board", "", testing_support::kExampleBoardLine, ""},
      {"no LM75 at 0x48", "[LM75:0x48]\nPRESENT=0\n", "PWR=* ",
       "no LM75 acknowledges at SMBus address 0x48"},
  };
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::Board::Remove(scenario_);
    WriteFile(scenario_, std::string(testing_support::kExampleBoard) + c.extra);
    ASSERT_TRUE(StartGate()) << GateLog();
    // One after the other: a monitor on the board directly does not take the
    // gate's SMBus lock, and the two would spoil each other's transactions.
    const std::string n = std::to_string(++serial);
    auto direct = StartDirect("direct" + n);
    ASSERT_TRUE(direct->WaitForLines(1)) << direct->Err();
    direct->Signal(SIGTERM);
    EXPECT_EQ(direct->Wait(), 0);
    auto member = StartMonitorAs("member" + n, Member(65534));
    ASSERT_TRUE(member->WaitForLines(1)) << member->Err();
    EXPECT_NE(member->Out().find(c.inLine), std::string::npos) << member->Out();
    EXPECT_EQ(member->Out(), direct->Out());
    EXPECT_NE(member->Err().find(c.inErr), std::string::npos) << member->Err();
    EXPECT_EQ(member->Err(), direct->Err());
    member->Signal(SIGTERM);
    EXPECT_EQ(member->Wait(), 0);
    EXPECT_TRUE(gate_->Running());
    gate_->Signal(SIGTERM);
    EXPECT_EQ(gate_->Wait(std::chrono::seconds(10)), 0);
  }
}

TEST_F(GateAccess, AUserOutsideTheGroupIsRefusedAndToldWhy) {
  ASSERT_TRUE(StartGate()) << GateLog();
  auto outsider = StartMonitorAs("outsider", Outsider(65534));
  EXPECT_EQ(outsider->Wait(), 1);
  EXPECT_EQ(outsider->Out(), "");
  const std::string err = outsider->Err();
  EXPECT_NE(err.find("quentor: not in group " + groupName_ + ", which the gate at " + socket_ +
                     " serves; /dev/port: "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(kDriverBox), std::string::npos) << err;
}

// The socket's mode keeps outsiders out; the gate checks the credentials
// itself as well, and logs whom it refused.
TEST_F(GateAccess, TheGateRefusesAndLogsAnOutsiderThatReachesItsSocket) {
  ASSERT_TRUE(StartGate()) << GateLog();
  ASSERT_EQ(::chmod(socket_.c_str(), 0666), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(65533) != 0) _exit(10);
    RawGateClient client(socket_);
    if (!client.Connected()) _exit(11);
    client.Send({gate::kHello, 0, gate::kVersion, gate::kMagic});
    const auto answer = client.Read();
    _exit(answer && answer->type == gate::kRefused && client.ClosedByGate() ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(GateLog().find("refused uid 65533"), std::string::npos) << GateLog();
  EXPECT_NE(GateLog().find("neither root nor in the gate's group"), std::string::npos);
  // A member still gets in.
  auto member = StartMonitorAs("member", Member(65534));
  ASSERT_TRUE(member->WaitForLines(1)) << member->Err();
  EXPECT_EQ(member->Out(), kBoardLine);
}

// An LM78 configured at 0x2A0, outside the allow-list: the gate answers 0xFF
// as an empty port would, which is what direct access finds there too (no
// chip: its fields show "*"), and both sides say which port was refused.
TEST_F(GateAccess, PortsOutsideTheAllowListReadFFAndAreReported) {
  ASSERT_TRUE(StartGate()) << GateLog();
  const std::string profile = std::string(testing_support::kOneCycleProfile) + "PortLM78=0x2a0\n";
  auto direct = StartDirect("direct", profile);
  ASSERT_TRUE(direct->WaitForLines(1)) << direct->Err();
  direct->Signal(SIGTERM);
  EXPECT_EQ(direct->Wait(), 0);
  auto member = StartMonitorAs("member", Member(65534), profile);
  ASSERT_TRUE(member->WaitForLines(1)) << member->Err();
  EXPECT_EQ(member->Out(), direct->Out());
  EXPECT_NE(member->Out().find("SYS=* Fan1=* Fan2=* Fan3=* VID=* "), std::string::npos)
      << member->Out();
  const std::string err = member->Err();
  for (const std::string& line :
       {"quentor: the gate refused the write of port 0x2a0: it is not in the allow-list in " +
            config_ + " (reads give 0xFF, writes are dropped)\n",
        "quentor: the gate refused the read of port 0x2a1: it is not in the allow-list in " +
            config_ + " (reads give 0xFF, writes are dropped)\n",
        std::string("quentor: no LM78 answers at ports 0x2a0/0x2a1 (every register reads 0xFF)\n"),
        std::string("[インフォメーション情報] ポート0x2a0のLM78が応答しません。\n")}) {
    EXPECT_NE(err.find(line), std::string::npos) << line << "in:\n" << err;
  }
  // Once per port: the window is read many times, refused once each.
  EXPECT_EQ(err.find("port 0x2a1", err.find("port 0x2a1") + 1), std::string::npos) << err;
  EXPECT_NE(GateLog().find("read of port 0x2a1 refused: outside the allow-list of " + config_),
            std::string::npos)
      << GateLog();
  EXPECT_NE(GateLog().find("write of port 0x2a0 refused"), std::string::npos);
}

// The same board with the LM78 moved: a config that lists its pair serves it.
TEST_F(GateAccess, TheConfigNamesTheRangesServed) {
  WriteFile(config_, "# a board with its LM78 at 0x2a0\nallow = 0x2a0-0x2a1\nallow = 0xE800-0xE80F\n");
  ASSERT_TRUE(StartGate()) << GateLog();
  RawGateClient client(socket_);
  ASSERT_TRUE(client.Connected());
  EXPECT_EQ(client.Hello(),
            "config " + config_ + "\nserve 0x2a0 0x2a1\nserve 0xe800 0xe80f\n");
  // Not served any more: the default pair.
  ASSERT_TRUE(client.Send({gate::kRead, 0, 0x296, 0}));
  const auto notice = client.Read();
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->type, gate::kNotice);
  EXPECT_EQ(notice->port, 0x296);
  const auto value = client.Read();
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, gate::kValue);
  EXPECT_EQ(value->value, 0xFF);
}

TEST_F(GateAccess, ABadConfigStopsTheGateWithTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"allow = 0x0-0xffff\n", "line 1: range 0x0-0xffff spans more than 16 ports"},
      {"\nports = 1\n", "line 2: unknown key \"ports\""},
      {"allow = 0x296-0x295\n", "line 1: range ends before it begins"},
      {"serve-despite-driver = 0x300-0x301\n", "is not one of the allow ranges"},
  };
  for (const auto& c : cases) {
    WriteFile(config_, c.text);
    EXPECT_FALSE(StartGate()) << c.text;
    EXPECT_EQ(gate_->Wait(), 1);
    EXPECT_NE(GateLog().find(c.error), std::string::npos) << GateLog();
  }
  WriteFile(config_, "allow = 0x295-0x296\n");
  ASSERT_EQ(::chmod(config_.c_str(), 0666), 0);
  EXPECT_FALSE(StartGate());
  EXPECT_NE(GateLog().find("must belong to root and be writable by nobody else"), std::string::npos)
      << GateLog();
}

// The user it serves as, named by --user or the configuration, must exist
// and must not be root.
TEST_F(GateAccess, TheServiceUserMustExistAndNotBeRoot) {
  const struct {
    std::vector<std::string> user;
    const char* error;
  } cases[] = {
      {{"--user", "no-such-user"}, "user no-such-user does not exist (the package creates it"},
      {{"--user", "root"}, "user root is root: the gate serves as a user of its own"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(StartGate(c.user)) << c.error;
    EXPECT_EQ(gate_->Wait(), 1);
    EXPECT_NE(GateLog().find(c.error), std::string::npos) << GateLog();
  }
  // Without --user, the configuration's user (the built-in quengate is
  // the parts test's: this machine may have it).
  WriteFile(config_, "user = no-such-config-user\n");
  std::vector<std::string> withoutUser = GateArgs();
  withoutUser.resize(withoutUser.size() - 2);  // the --user of the fixture
  gate_ = std::make_unique<testing_support::QuentorProcess>(
      testing_support::QuengatePath(), withoutUser, ns_, folder_.File("gate.out"),
      folder_.File("gate.err"));
  EXPECT_EQ(gate_->Wait(), 1);
  EXPECT_NE(GateLog().find("user no-such-config-user does not exist"), std::string::npos)
      << GateLog();
}

// /proc/ioports as a reader without CAP_SYS_ADMIN sees it: the gate cannot
// tell what the drivers hold, so it does not start.
TEST_F(GateAccess, AnIoportsViewWithoutAddressesStopsTheGate) {
  WriteFile(ioports_, "0000-0000 : PCI Bus 0000:00\n  0000-0000 : piix4_smbus\n");
  EXPECT_FALSE(StartGate());
  EXPECT_EQ(gate_->Wait(), 1);
  EXPECT_NE(GateLog().find(ioports_ + " shows no addresses (reading them needs CAP_SYS_ADMIN)"),
            std::string::npos)
      << GateLog();
}

constexpr const char kPiix4Claimed[] =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0070-0071 : rtc_cmos\n"
    "0d00-ffff : PCI Bus 0000:00\n"
    "  e800-e80f : 0000:00:07.3\n"
    "    e800-e807 : piix4_smbus\n";

TEST_F(GateAccess, ARangeThatAKernelDriverHoldsIsNotServedAndTheMonitorSaysWhich) {
  WriteFile(ioports_, kPiix4Claimed);
  ASSERT_TRUE(StartGate()) << GateLog();
  EXPECT_NE(GateLog().find("not serving 0xe800-0xe80f: the kernel driver piix4_smbus holds it"),
            std::string::npos)
      << GateLog();
  auto member = StartMonitorAs("member", Member(65534));
  EXPECT_EQ(member->Wait(), 1);
  EXPECT_EQ(member->Out(), "");
  EXPECT_EQ(member->Err(),
            "quentor: the gate at " + socket_ +
                " does not serve ports 0xe800-0xe80f: the kernel driver piix4_smbus holds them; "
                "quentor --board hwmon reads the chips through the kernel's drivers\n" +
                kDriverBox);
}

TEST_F(GateAccess, TheConfigMayServeARangeDespiteItsDriverWithAWarning) {
  WriteFile(ioports_, kPiix4Claimed);
  WriteFile(config_, "serve-despite-driver = 0xe800-0xe80f\n");
  ASSERT_TRUE(StartGate()) << GateLog();
  EXPECT_NE(GateLog().find("warning: serving 0xe800-0xe80f although the kernel driver piix4_smbus "
                           "holds it"),
            std::string::npos)
      << GateLog();
  auto member = StartMonitorAs("member", Member(65534));
  ASSERT_TRUE(member->WaitForLines(1)) << member->Err();
  EXPECT_EQ(member->Out(), kBoardLine);
  EXPECT_EQ(member->Err(), "");
}

// Once it serves, the gate started by root runs as its service user (here
// nobody) under its system call filter, holds no capability, cannot gain
// one, and sees no file system but its socket's folder; its keeper stays
// uid 0 without any capability, under a filter of its own. It still serves,
// and still removes its socket at the end (through the folder it is confined
// to). Started as systemd starts it (the group of the unit, a bounding set of
// the three capabilities of the unit) it cannot confine itself to the
// folder, says so, and still drops every capability and its uid.
TEST_F(GateAccess, OnceItServesTheGateKeepsNoPrivilege) {
  // A user database in the folder that becomes the root: the gate must not
  // read it (it looks up no names there).
  const std::string run = socket_.substr(0, socket_.rfind('/'));
  ASSERT_EQ(::mkdir(run.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((run + "/etc").c_str(), 0755), 0);
  WriteFile(run + "/etc/passwd", "planted:x:0:0::/:/bin/sh\n");
  struct Case {
    const char* what;
    std::string socket;
    std::vector<std::string> launcher;
    const char* bounding;
    const char* note;  // the log's line when the folder is not the root
  } cases[] = {
      {"started by root", socket_, {}, testing_support::kNoCapabilities, nullptr},
      {"as the unit starts it", socket_,
       {"/usr/bin/setpriv", "--regid", std::to_string(groupId_), "--clear-groups",
        "--bounding-set", "-all,+sys_rawio,+setuid,+setgid", "--", testing_support::QuengatePath()},
       "00000000000200c0", "(no CAP_SYS_CHROOT: the service manager confines it)"},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    socket_ = c.socket;
    ASSERT_TRUE(StartGate({}, c.launcher)) << GateLog();
    const std::vector<pid_t> children = testing_support::ChildrenOf(gate_->Pid());
    ASSERT_EQ(children.size(), 1u) << "the keeper and its server";
    const struct {
      const char* who;
      pid_t pid;
      const char* ids;
    } processes[] = {{"server", children[0], "65534\t65534\t65534\t65534"},
                     {"keeper", gate_->Pid(), "0\t0\t0\t0"}};
    for (const auto& process : processes) {
      SCOPED_TRACE(process.who);
      const testing_support::ProcessPrivileges p = testing_support::ReadPrivileges(process.pid);
      EXPECT_EQ(p["Uid"], process.ids);
      for (const char* set : {"CapEff", "CapPrm", "CapInh", "CapAmb"}) {
        EXPECT_EQ(p[set], testing_support::kNoCapabilities) << set;
      }
      EXPECT_EQ(p["CapBnd"], c.bounding);
      EXPECT_EQ(p["NoNewPrivs"], "1");
      EXPECT_EQ(p["Seccomp"], "2") << "a filter";
      EXPECT_EQ(p.root, c.note == nullptr ? socket_.substr(0, socket_.rfind('/')) : "/");
    }
    EXPECT_EQ(testing_support::ReadPrivileges(children[0])["Groups"], "") << "no supplementary group";
    if (c.note != nullptr) {
      EXPECT_NE(GateLog().find(c.note), std::string::npos) << GateLog();
    } else {
      EXPECT_EQ(GateLog().find("not confined"), std::string::npos) << GateLog();
    }
    EXPECT_NE(GateLog().find(" as user nobody\n"), std::string::npos) << GateLog();

    auto member = StartMonitorAs("member-" + std::to_string(++serial), Member(65534));
    ASSERT_TRUE(member->WaitForLines(1)) << member->Err();
    EXPECT_EQ(member->Out(), kBoardLine);
    member->Signal(SIGTERM);
    EXPECT_EQ(member->Wait(), 0);
    // A refused port is logged with the client, by uid alone: the serving
    // gate opens no user database.
    RawGateClient root(socket_);
    ASSERT_TRUE(root.Hello());
    ASSERT_TRUE(root.Send({gate::kRead, 0, 0x80, 0}));
    ASSERT_TRUE(root.Read());  // the notice comes before the value, both after the log line
    EXPECT_NE(GateLog().find("uid 0"), std::string::npos) << GateLog();
    EXPECT_EQ(GateLog().find("uid 0 (root)"), std::string::npos) << GateLog();
    EXPECT_EQ(GateLog().find("planted"), std::string::npos) << GateLog();

    gate_->Signal(SIGTERM);
    EXPECT_EQ(gate_->Wait(std::chrono::seconds(10)), 0);
    struct stat st {};
    EXPECT_NE(::lstat(socket_.c_str(), &st), 0) << "the socket is gone";
  }
}

TEST_F(GateAccess, SigtermEndsTheGateAndRemovesItsSocket) {
  ASSERT_TRUE(StartGate()) << GateLog();
  RawGateClient idle(socket_);  // a connected client does not hold it up
  ASSERT_TRUE(idle.Hello());
  gate_->Signal(SIGTERM);
  EXPECT_EQ(gate_->Wait(std::chrono::seconds(10)), 0);
  struct stat st {};
  EXPECT_NE(::lstat(socket_.c_str(), &st), 0) << "the socket is gone";
  EXPECT_TRUE(idle.ClosedByGate());
  EXPECT_EQ(gate_->Out(), "") << "the gate writes nothing but its log";
}

}  // namespace
