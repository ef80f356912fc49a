// Fixture of the gate's whole-program tests: quengate as root, in the
// foreground, on the test's simulated board, its socket, config and fake
// /proc/ioports in the test's folder; monitors started as unprivileged users
// in (or outside) the gate's group, reaching the board through the gate.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/gate/raw_gate_client.h"
#include "tests/system/monitor_test.h"

namespace testing_support {

// The gate's limit of connections per user (gate/gate_server.h).
inline constexpr int kMaxGateConnectionsPerUser = 16;

inline std::string QuengatePath() { return std::string(QUENTOR_BIN_DIR) + "/quengate"; }

// A profile of the current version: one measurement at start, the next an
// hour later.
inline constexpr const char kOneCycleProfile[] = "[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\n";

class GateTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "the gate's tests run as root (uids, groups)";
    ::chmod(folder_.Path().c_str(), 0755);  // other users reach their folders in it
    // An existing group other than nobody's, for the gate to serve.
    for (const char* name : {"users", "staff", "adm", "daemon"}) {
      if (const group* g = ::getgrnam(name); g != nullptr && g->gr_gid != kNobody) {
        groupName_ = name;
        groupId_ = g->gr_gid;
        break;
      }
    }
    ASSERT_FALSE(groupName_.empty()) << "no group to serve";
    socket_ = folder_.File("run/gate.sock");
    ioports_ = folder_.File("ioports");
    config_ = folder_.File("quengate.conf");
    WriteFile(ioports_, "");
    WriteFile(config_, "");
  }

  void TearDown() override {
    if (gate_ && gate_->Running()) {
      gate_->Signal(SIGTERM);
      gate_->Wait();
    }
    MonitorTest::TearDown();
  }

  // The gate with the test's socket, board, group, config and ioports;
  // launcher, when given, is the program that runs it and its arguments up
  // to the gate's path.
  bool StartGate(std::vector<std::string> extra = {}, std::vector<std::string> launcher = {}) {
    std::vector<std::string> args = GateArgs();
    args.insert(args.begin(), "--foreground");
    args.insert(args.end(), extra.begin(), extra.end());
    std::string program = QuengatePath();
    if (!launcher.empty()) {
      program = launcher.front();
      args.insert(args.begin(), launcher.begin() + 1, launcher.end());
    }
    gate_ = std::make_unique<QuentorProcess>(program, args, ns_, folder_.File("gate.out"),
                                             folder_.File("gate.err"));
    return WaitForGate();
  }

  // The test's socket, board, group, ioports and config; it serves as
  // nobody (the package's quengate user does not exist here).
  std::vector<std::string> GateArgs() const {
    return {"--socket",  socket_,  "--bus",    "sim:" + scenario_, "--group", groupName_,
            "--ioports", ioports_, "--config", config_,            "--user",  "nobody"};
  }

  // Until the socket answers a hello; false when the gate ended first.
  bool WaitForGate() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      RawGateClient client(socket_);
      if (client.Connected() && client.Hello()) return true;
      if (!gate_->Running()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string GateLog() const { return gate_ ? gate_->Err() : ""; }

  // The test's board, as the gate drives it (for its counters).
  std::shared_ptr<sim::Board> OpenBoard() const {
    std::string error;
    std::shared_ptr<sim::Board> board = sim::Board::Open(scenario_, error);
    EXPECT_TRUE(board) << error;
    return board;
  }

  // The example board with a host that takes 4 of the LM75 driver's 5 ms.
  void UseSlowSmbusHost() const {
    std::string text = kExampleBoard;
    text.replace(text.find("DELAY_MS=1"), 10, "DELAY_MS=4");
    WriteFile(scenario_, text);
  }

  RunAs Member(uid_t uid) const { return RunAs{uid, kNobody, {groupId_}}; }
  static RunAs Outsider(uid_t uid) { return RunAs{uid, kNobody, {}}; }

  // quentor --headless --board hw as the user, with its own folder (which it
  // may write in) and profile, reaching the ports through the test's gate;
  // extra arguments after the usual ones.
  std::unique_ptr<QuentorProcess> StartMonitorAs(const std::string& name, const RunAs& user,
                                                 const std::string& profile = kOneCycleProfile,
                                                 const std::vector<std::string>& extra = {}) {
    const std::string home = folder_.File(name);
    ::mkdir(home.c_str(), 0700);
    WriteFile(home + "/QUENTOR.INI", profile);
    EXPECT_EQ(::chown(home.c_str(), user.uid, user.gid), 0);
    EXPECT_EQ(::chown((home + "/QUENTOR.INI").c_str(), user.uid, user.gid), 0);
    std::vector<std::string> args = {"--headless", "--board", "hw", "--profile",
                                     home + "/QUENTOR.INI"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto p = std::make_unique<QuentorProcess>(
        QuentorPath(), args, ns_ + "-" + name, home + ".out", home + ".err", user,
        std::vector<std::string>{"QUENTOR_GATE=" + socket_, "HOME=" + home});
    EXPECT_TRUE(p->Started());
    return p;
  }

  // quentor on the simulated board directly (as root), for comparison.
  std::unique_ptr<QuentorProcess> StartDirect(const std::string& name,
                                              const std::string& profile = kOneCycleProfile) {
    const std::string path = folder_.File(name + ".ini");
    WriteFile(path, profile);
    auto p = std::make_unique<QuentorProcess>(
        QuentorPath(),
        std::vector<std::string>{"--headless", "--board", "sim:" + scenario_, "--profile", path},
        ns_ + "-" + name, folder_.File(name + ".out"), folder_.File(name + ".err"));
    EXPECT_TRUE(p->Started());
    return p;
  }

  static constexpr gid_t kNobody = 65534;
  std::string groupName_;
  gid_t groupId_ = 0;
  std::string socket_;
  std::string ioports_;
  std::string config_;
  std::unique_ptr<QuentorProcess> gate_;
};

}  // namespace testing_support
