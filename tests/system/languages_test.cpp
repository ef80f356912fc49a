// The programs in the user's language, as whole processes: every --help and
// every refusal of a bad option under English holds no Japanese character,
// under Japanese it is Japanese, and under C (where gettext ignores
// LANGUAGE) it is the English source text byte for byte; the headless
// monitor's boxes follow the language, LANGUAGE=de:en included. What other
// programs read (the readings line, the history log, the profile) is the
// same byte for byte in every language.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/platform/japanese_text.h"
#include "tests/system/monitor_test.h"

namespace {

using testing_support::FirstJapanese;
using testing_support::HasJapanese;
using testing_support::QuentorProcess;
using testing_support::ReadFile;
using testing_support::WriteFile;

const std::vector<std::string> kEnglish = {"LC_ALL=C.UTF-8", "LANGUAGE=en"};
const std::vector<std::string> kJapanese = {"LC_ALL=C.UTF-8", "LANGUAGE=ja"};
const std::vector<std::string> kC = {"LC_ALL=C", "LANGUAGE=ja"};  // LANGUAGE ignored

struct Said {
  int status = -1;
  std::string out;
  std::string err;
};

class Languages : public testing_support::MonitorTest {
 protected:
  Said Run(const std::string& program, const std::vector<std::string>& args,
           const std::vector<std::string>& language) {
    const std::string name = program + "-" + std::to_string(serial_++);
    QuentorProcess p(std::string(QUENTOR_BIN_DIR) + "/" + program, args, ns_, folder_.File(name + ".out"),
                     folder_.File(name + ".err"), std::nullopt, language);
    EXPECT_TRUE(p.Started());
    Said said;
    said.status = p.Wait();
    said.out = p.Out();
    said.err = p.Err();
    return said;
  }
  // quentor --headless on the test's board until its first readings line,
  // then SIGTERM (the normal shutdown).
  Said RunMonitor(const std::vector<std::string>& language) {
    const std::string name = "quentor-" + std::to_string(serial_++);
    QuentorProcess p(testing_support::QuentorPath(),
                     {"--headless", "--board", "sim:" + scenario_, "--profile", profile_}, ns_,
                     folder_.File(name + ".out"), folder_.File(name + ".err"), std::nullopt, language);
    EXPECT_TRUE(p.Started());
    EXPECT_TRUE(p.WaitForLines(1)) << p.Err();
    p.Signal(SIGTERM);
    Said said;
    said.status = p.Wait();
    said.out = p.Out();
    said.err = p.Err();
    return said;
  }
  int serial_ = 0;
};

struct Program {
  const char* name;
  bool badOption;  // queninst installs on any single argument but -u: --help only
};
constexpr Program kPrograms[] = {
    {"quentor", true},  {"quenctl", true},  {"quensim", true},      {"quensettings", true},
    {"queninst", false}, {"quengate", true}, {"quenexporter", true},
#ifdef QUENTOR_WITH_QUENGRAPH
    {"quengraph", true},
#endif
};

TEST_F(Languages, HelpAndRefusalsOfEveryProgram) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const Said en = Run(program.name, {"--help"}, kEnglish);
    EXPECT_EQ(en.status, 0) << en.err;
    EXPECT_FALSE(en.out.empty());
    EXPECT_EQ(FirstJapanese(en.out + en.err), "") << en.out << en.err;
    const Said ja = Run(program.name, {"--help"}, kJapanese);
    EXPECT_EQ(ja.status, 0);
    EXPECT_TRUE(HasJapanese(ja.out)) << ja.out;
    const Said c = Run(program.name, {"--help"}, kC);
    EXPECT_EQ(c.out, en.out);
    if (!program.badOption) continue;
    const Said enBad = Run(program.name, {"--no-such-option"}, kEnglish);
    EXPECT_EQ(enBad.status, 2);
    EXPECT_NE(enBad.err.find("--no-such-option"), std::string::npos) << enBad.err;
    EXPECT_EQ(FirstJapanese(enBad.err), "") << enBad.err;
    const Said jaBad = Run(program.name, {"--no-such-option"}, kJapanese);
    EXPECT_EQ(jaBad.status, 2);
    EXPECT_TRUE(HasJapanese(jaBad.err)) << jaBad.err;
    const Said cBad = Run(program.name, {"--no-such-option"}, kC);
    EXPECT_EQ(cBad.err, enBad.err);
  }
}

// The gate's refusals at start-up, before it confines itself, are in the
// user's language like every other program's: in English under en, the
// source text byte for byte under C, and marked for the catalogs (the
// template that po/update.sh extracts holds each).
TEST_F(Languages, GateRefusalsBeforeConfinementAreLookedUp) {
  const std::string config = folder_.File("quengate.conf");
  WriteFile(config, "bus = nowhere\n");
  ASSERT_EQ(chmod(config.c_str(), 0644), 0);
  const std::string pot = ReadFile(std::string(QUENTOR_SOURCE_DIR) + "/po/quentor.pot");
  ASSERT_FALSE(pot.empty());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string line;   // what standard error says (its first line)
    const char* msgid;  // the catalogs' entry of that text
  };
  const Case cases[] = {
      {{"--foreground", "--config", config}, 1,
       "quengate: " + config + ": line 1: bus must be devport or sim:FILE\n",
       "msgid \"bus must be devport or sim:FILE\"\n"},
      {{"--socket", "gate.sock"}, 2,
       "quengate: --socket \"gate.sock\" is relative: a daemon needs an absolute path\n",
       "msgid \"--socket \\\"%s\\\" is relative: a daemon needs an absolute path\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Said en = Run("quengate", c.args, kEnglish);
    EXPECT_EQ(en.status, c.status) << en.err;
    EXPECT_EQ(en.err.substr(0, en.err.find('\n') + 1), c.line);
    const Said inC = Run("quengate", c.args, kC);
    EXPECT_EQ(inC.status, c.status);
    EXPECT_EQ(inC.err, en.err);
    EXPECT_NE(pot.find(c.msgid), std::string::npos) << c.msgid << " (run po/update.sh)";
  }
}

TEST_F(Languages, HeadlessMonitorBoxesFollowTheLanguage) {
  struct Case {
    std::vector<std::string> env;
    const char* notice;
  };
  const Case cases[] = {
      {kEnglish, "[Information] Read the documentation before you use this program.\n"},
      {{"LC_ALL=C.UTF-8", "LANGUAGE=de:en"}, "[Information] Read the documentation before you use this program.\n"},
      {kJapanese, "[インフォメーション情報] ドキュメントを良く読んでからご利用下さい。\n"},
      {kC, "[インフォメーション情報] ドキュメントを良く読んでからご利用下さい。\n"},
      {{"LC_ALL=C.UTF-8", "LANGUAGE=de"}, "[インフォメーション情報] ドキュメントを良く読んでからご利用下さい。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.back());
    std::remove(profile_.c_str());  // a first start: the notices
    const Said said = RunMonitor(c.env);
    EXPECT_EQ(said.status, 0) << said.err;
    EXPECT_NE(said.err.find(c.notice), std::string::npos) << said.err;
    if (std::string(c.notice).find("Information") != std::string::npos) {
      EXPECT_EQ(FirstJapanese(said.err), "") << said.err;
    }
  }
}

TEST_F(Languages, ReadingsLogAndProfileAreTheSameInEveryLanguage) {
  const std::string log = folder_.File("history.log");
  const std::string profile = "[QUENTOR]\nVersion=1.50\nMonitorTimer=1\nMonitorWait=0\nLogFile=" + log +
                              "\nLogDateTime=0\n";
  std::vector<std::string> outs, logs, profiles;
  for (const auto& language : {kEnglish, kJapanese, kC}) {
    WriteFile(profile_, profile);
    std::remove(log.c_str());
    const Said said = RunMonitor(language);
    EXPECT_EQ(said.status, 0) << said.err;
    outs.push_back(said.out.substr(0, said.out.find('\n') + 1));
    const std::string text = ReadFile(log);
    logs.push_back(text.substr(0, text.find('\n') + 1));
    profiles.push_back(ReadFile(profile_));
  }
  EXPECT_EQ(outs[0], std::string(testing_support::kExampleBoardLine) + "\n");
  EXPECT_EQ(logs[0], "45.5 38.0 30.0 2.80 1.50 3.30 5.01 -4.99 12.00 -12.02\n");
  EXPECT_NE(profiles[0].find("Version=1.50"), std::string::npos) << profiles[0];
  for (std::size_t i = 1; i < outs.size(); ++i) {
    EXPECT_EQ(outs[i], outs[0]);
    EXPECT_EQ(logs[i], logs[0]);
    EXPECT_EQ(profiles[i], profiles[0]);
  }
}

}  // namespace
