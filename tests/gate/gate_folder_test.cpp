// The folder of the gate's socket and pid file: a folder that another user
// owns or may write in is refused (there a link could be swapped in for the
// socket between two of the gate's steps), and nothing planted under the
// pid file's temporary name can hold the daemon up or lead it elsewhere.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/gate/gate_test.h"

namespace {

using testing_support::GateTest;
using testing_support::QuentorProcess;
using testing_support::RawGateClient;
using testing_support::WriteFile;

using GateFolder = GateTest;

struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The attacker owns the socket's folder and renames a link to a file of
// root's over the socket's name as fast as it can, while the gate starts
// again and again. The gate refuses the folder every time, and the file
// keeps its owner, group and mode.
TEST_F(GateFolder, AFolderThatAnotherUserOwnsIsRefusedWhateverRacesInIt) {
  const std::string evil = folder_.File("evil");
  ASSERT_EQ(::mkdir(evil.c_str(), 0755), 0);
  ASSERT_EQ(::chown(evil.c_str(), 65534, 65534), 0);
  const std::string secret = folder_.File("secret");
  WriteFile(secret, "root's\n");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  socket_ = evil + "/gate.sock";

  const pid_t attacker = ::fork();
  if (attacker == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(10);
    const std::string link = evil + "/link";
    for (;;) {
      ::symlink(secret.c_str(), link.c_str());
      ::rename(link.c_str(), socket_.c_str());
    }
  }
  ASSERT_GT(attacker, 0);
  for (int run = 0; run < 30; ++run) {
    SCOPED_TRACE(run);
    EXPECT_FALSE(StartGate());
    EXPECT_EQ(gate_->Wait(), 1);
    EXPECT_NE(GateLog().find(evil + " belongs to uid 65534: the gate keeps its socket only in a "
                                    "folder of root's"),
              std::string::npos)
        << GateLog();
  }
  ::kill(attacker, SIGKILL);
  ::waitpid(attacker, nullptr, 0);
  const struct stat st = Stat(secret);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Root's folders that others may write in: its group (as a configuration
// file that its group may write is refused), everybody, or everybody with
// the sticky bit (/tmp); and a link in the place of the folder.
TEST_F(GateFolder, ARootFolderThatOthersMayWriteInIsRefused) {
  const struct {
    const char* name;
    mode_t mode;
    const char* why;
  } cases[] = {
      {"group", 0775, "(mode 0775) may be written by others than its owner"},
      {"everybody", 0777, "(mode 0777) may be written by others than its owner"},
      {"tmp", 01777, "(mode 1777) may be written by others than its owner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = folder_.File(c.name);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chown(folder.c_str(), 0, groupId_), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    socket_ = folder + "/gate.sock";
    EXPECT_FALSE(StartGate());
    EXPECT_EQ(gate_->Wait(), 1);
    EXPECT_NE(GateLog().find(folder + " " + c.why), std::string::npos) << GateLog();
    struct stat st {};
    EXPECT_NE(::lstat(socket_.c_str(), &st), 0) << "no socket was made";
  }
  const std::string real = folder_.File("real");
  ASSERT_EQ(::mkdir(real.c_str(), 0755), 0);
  ASSERT_EQ(::symlink(real.c_str(), folder_.File("linked").c_str()), 0);
  socket_ = folder_.File("linked") + "/gate.sock";
  EXPECT_FALSE(StartGate());
  EXPECT_NE(GateLog().find("(every folder on the socket's path must be a folder, not a link)"),
            std::string::npos)
      << GateLog();

  // Root's folder that only root may write in: served, the socket root's
  // and the group's, 0660.
  socket_ = real + "/gate.sock";
  ASSERT_TRUE(StartGate()) << GateLog();
  const struct stat st = Stat(socket_);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, groupId_);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
}

// The folders above the socket's: one of another user's that leads, through
// a link of that user's, into a folder of root's, and a link of root's own
// higher up. The gate makes nothing below either and starts on neither.
TEST_F(GateFolder, EveryFolderAboveTheSocketsIsCheckedAndNoLinkIsFollowed) {
  const std::string target = folder_.File("roots");
  ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
  const std::string theirs = folder_.File("theirs");
  ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
  ASSERT_EQ(::symlink(target.c_str(), (theirs + "/x").c_str()), 0);
  ASSERT_EQ(::lchown((theirs + "/x").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  socket_ = theirs + "/x/y/gate.sock";
  EXPECT_FALSE(StartGate());
  EXPECT_EQ(gate_->Wait(), 1);
  EXPECT_NE(GateLog().find(theirs + " belongs to uid 65534: the gate keeps its socket only below "
                                    "folders of root's"),
            std::string::npos)
      << GateLog();

  ASSERT_EQ(::symlink(target.c_str(), folder_.File("above").c_str()), 0);
  socket_ = folder_.File("above") + "/y/gate.sock";
  EXPECT_FALSE(StartGate());
  EXPECT_EQ(gate_->Wait(), 1);
  EXPECT_NE(GateLog().find(folder_.File("above") +
                           ": Not a directory (every folder on the socket's path must be a folder, "
                           "not a link)"),
            std::string::npos)
      << GateLog();
  struct stat st {};
  EXPECT_NE(::lstat((target + "/y").c_str(), &st), 0) << "nothing was made through a link";

  // Missing folders below trusted ones are made, and served from.
  socket_ = target + "/a/b/gate.sock";
  ASSERT_TRUE(StartGate()) << GateLog();
  EXPECT_EQ(Stat(target + "/a/b").st_mode & 07777, 0755u);
}

// A FIFO, or a link to a file elsewhere, left under the pid file's temporary
// name: the daemon neither blocks on it nor writes through it, starts, and
// ends on SIGTERM with its socket and pid file gone.
TEST_F(GateFolder, WhatLiesUnderThePidFilesTemporaryNameCannotHoldTheDaemon) {
  const std::string run = socket_.substr(0, socket_.rfind('/'));
  ASSERT_EQ(::mkdir(run.c_str(), 0755), 0);
  const std::string elsewhere = folder_.File("elsewhere");
  WriteFile(elsewhere, "untouched\n");
  const struct {
    const char* what;
    bool fifo;
  } cases[] = {{"a FIFO", true}, {"a link", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string temp = run + "/quengate.pid.new";
    ASSERT_EQ(c.fifo ? ::mkfifo(temp.c_str(), 0644) : ::symlink(elsewhere.c_str(), temp.c_str()), 0);
    auto starter = std::make_unique<QuentorProcess>(testing_support::QuengatePath(), GateArgs(),
                                                    ns_, folder_.File("daemon.out"),
                                                    folder_.File("daemon.err"));
    ASSERT_EQ(starter->Wait(std::chrono::seconds(20)), 0) << starter->Err();
    std::ifstream in(gate::PidFileFor(socket_));
    pid_t daemon = 0;
    ASSERT_TRUE(in >> daemon) << "the pid file";
    ASSERT_GT(daemon, 0);
    RawGateClient client(socket_);
    EXPECT_TRUE(client.Connected() && client.Hello());
    ASSERT_EQ(::kill(daemon, SIGTERM), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::kill(daemon, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_NE(::kill(daemon, 0), 0) << "the daemon ended";
    struct stat st {};
    EXPECT_NE(::lstat(socket_.c_str(), &st), 0) << "the socket is gone";
    EXPECT_NE(::lstat(gate::PidFileFor(socket_).c_str(), &st), 0) << "the pid file is gone";
    EXPECT_NE(::lstat(temp.c_str(), &st), 0) << "so is what was planted";
    EXPECT_EQ(testing_support::ReadFile(elsewhere), "untouched\n");
  }
}

}  // namespace
