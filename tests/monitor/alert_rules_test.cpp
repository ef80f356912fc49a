// The pure parts of the warning's alerts: the splitting of WarnCommand, which
// change of the conditions calls for what, the command's environment and its
// time limit.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "monitor/exec_line.h"
#include "monitor/warning_alerts.h"
#include "monitor/warnings.h"

namespace {

// One command line and the words it must split into. The name becomes the last part of the test's
// name, so it holds letters, digits and underscores and occurs once.
struct SplitCase {
  const char* name;
  const char* line;
  std::vector<std::string> words;  // empty: refused
};

// Inside double quotes a backslash may stand before a quote, a backtick, a dollar or another
// backslash, while \n is refused; the other reserved characters are plain text there, yet refuse
// the line outside. A doubled percent becomes one only outside quotes: +%%H gives +%H, but the
// quoted "+%H %%" keeps both signs.
const SplitCase kSplits[] = {
    {"one", "notify", {"notify"}},
    {"spaces_and_tabs", "  mail\t-s  hot\n", {"mail", "-s", "hot"}},
    {"quoted_space", "logger \"CPU is hot\"", {"logger", "CPU is hot"}},
    {"quoted_inside_word", "a\"b c\"d", {"ab cd"}},
    {"escapes_in_quotes", R"(echo "\"\`\$\\")", {"echo", R"("`$\)"}},
    {"reserved_in_quotes", R"(x "a;b|c&d>e<f~g*h?i#j(k)l'm")", {"x", "a;b|c&d>e<f~g*h?i#j(k)l'm"}},
    {"empty_quotes", "x \"\"", {"x", ""}},
    {"percent", "date +%%H", {"date", "+%H"}},
    {"percent_in_quotes", "date \"+%H %%\"", {"date", "+%H %%"}},
    // The mail example of docs/alerts.md.
    {"shell_script",
     R"(/bin/sh -c "echo \"\$QUENTOR_TEXT\" | mail -s \"quentor \$QUENTOR_EVENT: \$QUENTOR_CONDITIONS\" root")",
     {"/bin/sh", "-c", R"(echo "$QUENTOR_TEXT" | mail -s "quentor $QUENTOR_EVENT: $QUENTOR_CONDITIONS" root)"}},
    {"utf8", "notify-send 警告", {"notify-send", "警告"}},
    {"empty", "", {}},
    {"blank", "  \t ", {}},
    {"unclosed_quote", "x \"abc", {}},
    {"bad_escape_in_quotes", R"(x "\n")", {}},
    {"backslash_outside", R"(x a\ b)", {}},
    {"semicolon", "x; rm -rf /", {}},
    {"pipe", "x | y", {}},
    {"dollar", "x $HOME", {}},
    {"tilde", "x ~/file", {}},
    {"single_quote", "x 'a b'", {}},
    {"backtick", "x `id`", {}},
    {"field_code", "x %f", {}},
    {"percent_at_end", "x %", {}},
};

class ExecLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ExecLineSplit, WordsOrRefusal) {
  const SplitCase& c = GetParam();
  std::string error;
  const auto words = SplitExecLine(c.line, error);
  // No words means refusal, and a refusal must also leave a reason in error. The line x "" still
  // takes the other branch, as its list holds two words, the second one empty.
  if (c.words.empty()) {
    EXPECT_FALSE(words.has_value());
    EXPECT_FALSE(error.empty());
  } else {
    // Stops here on a refusal, since the next line dereferences the optional.
    ASSERT_TRUE(words.has_value()) << error;
    EXPECT_EQ(*words, c.words);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, ExecLineSplit, ::testing::ValuesIn(kSplits),
                         [](const auto& info) { return std::string(info.param.name); });

// The masks hold one bit per condition, and 0 means that no warning stands.
struct StepCase {
  unsigned char previous, current;
  AlertStep step;  // notifyWarning, notifyCleared, runCommand
};

TEST(AlertStep, WhichChangeCallsForWhat) {
  // The command runs on every change of the mask. The warning notification needs a bit that was
  // not set before: 0x01 to 0x20 has one although 0x01 ended, 0x03 to 0x01 has none. The cleared
  // notification needs a mask that falls to 0.
  const StepCase cases[] = {
      {0x00, 0x00, {false, false, false}},
      {0x00, 0x01, {true, false, true}},   // a warning begins
      {0x01, 0x01, {false, false, false}}, // it goes on: nothing
      {0x01, 0x03, {true, false, true}},   // a condition more: a replacing notification
      {0x03, 0x01, {false, false, true}},  // one of two ends: only the command hears of it
      {0x01, 0x20, {true, false, true}},   // one ends as another begins
      {0x21, 0x00, {false, true, true}},   // all end: cleared
  };
  for (const StepCase& c : cases) {
    // The casts print the masks as numbers; an unsigned char would be streamed as a character.
    EXPECT_EQ(NextAlertStep(c.previous, c.current), c.step)
        << int(c.previous) << " -> " << int(c.current);
  }
}

TEST(AlertEnvironment, ConditionWordsInBitOrder) {
  EXPECT_EQ(ConditionWords(0), "");
  EXPECT_EQ(ConditionWords(kWarnCpuHot), "cpu");
  EXPECT_EQ(ConditionWords(0x3F), "cpu pwr sys fan1 fan2 fan3");
  // The flags are combined with fan 3 first, yet pwr is expected first: the order comes from the
  // bits.
  EXPECT_EQ(ConditionWords(kWarnFan3Stopped | kWarnPwrHot), "pwr fan3");
}

TEST(AlertEnvironment, EventConditionsTextAndTheThirteenReadings) {
  DisplayTexts t;
  const char* const values[13] = {"61.5", "38.0", "30.0", "4500", "3013", "0",    "2.80",
                                  "1.50", "3.30", "5.01", "-4.99", "12.00", "-12.02"};
  // Runs parallel to values: entry i of one belongs to entry i of the other. The thirteen values
  // all differ, so two swapped readings would show in the comparison.
  SharedText DisplayTexts::*const fields[13] = {
      &DisplayTexts::CPU, &DisplayTexts::PWR, &DisplayTexts::SYS,  &DisplayTexts::Fan1, &DisplayTexts::Fan2,
      &DisplayTexts::Fan3, &DisplayTexts::VID, &DisplayTexts::VTT, &DisplayTexts::P33V, &DisplayTexts::P5V,
      &DisplayTexts::M5V, &DisplayTexts::P12V, &DisplayTexts::M12V};
  for (int i = 0; i < 13; ++i) (t.*fields[i]).Set(values[i]);
  // 0x21 is bit 0 (cpu) and bit 5 (fan3). The whole vector is compared, so the order counts and an
  // entry too many fails as well: three for the event and thirteen readings.
  const std::vector<std::string> want = {
      "QUENTOR_EVENT=warning", "QUENTOR_CONDITIONS=cpu fan3", "QUENTOR_TEXT=" + ComposeWarning(0x21),
      "QUENTOR_CPU=61.5",      "QUENTOR_PWR=38.0",            "QUENTOR_SYS=30.0",
      "QUENTOR_FAN1=4500",     "QUENTOR_FAN2=3013",           "QUENTOR_FAN3=0",
      "QUENTOR_VID=2.80",      "QUENTOR_VTT=1.50",            "QUENTOR_P33V=3.30",
      "QUENTOR_P5V=5.01",      "QUENTOR_M5V=-4.99",           "QUENTOR_P12V=12.00",
      "QUENTOR_M12V=-12.02"};
  EXPECT_EQ(WarningCommandEnvironment(0x21, ComposeWarning(0x21), t), want);
  const auto cleared = WarningCommandEnvironment(0, ClearedText(), t);
  EXPECT_EQ(cleared[0], "QUENTOR_EVENT=cleared");
  // With no condition left the variable is still passed, with an empty value, so a command can
  // tell it from an unset one.
  EXPECT_EQ(cleared[1], "QUENTOR_CONDITIONS=");
  EXPECT_EQ(cleared[2], "QUENTOR_TEXT=" + ClearedText());
}

struct LimitCase {
  std::optional<std::string> value;  // QUENTOR_WARNCOMMAND_LIMIT_MS; nullopt: unset
  long long ms;
};

// The limit from the environment: a positive number of milliseconds, anything
// else the 30 s default, centuries no more than the longest limit.
TEST(WarningCommandLimit, FromTheEnvironment) {
  // Trailing characters spoil the number: 1500ms gives the default, not 1500. A number too large
  // even for 64 bits still counts as a long limit and is capped instead of falling back to the
  // default.
  const LimitCase cases[] = {
      {std::nullopt, 30000}, {"1500", 1500},  {"1", 1},         {"0", 30000},
      {"x", 30000},          {"", 30000},     {"-5", 30000},    {"1500ms", 30000},
      {"1.5", 30000},        {"2147483647", kLongestCommandLimitMs},
      {"99999999999999", kLongestCommandLimitMs}, {"99999999999999999999999", kLongestCommandLimitMs},
  };
  const char* saved = std::getenv("QUENTOR_WARNCOMMAND_LIMIT_MS");
  // Copied before the loop, because setenv and unsetenv may invalidate the pointer that getenv
  // returned.
  const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
  for (const LimitCase& c : cases) {
    if (c.value) {
      ::setenv("QUENTOR_WARNCOMMAND_LIMIT_MS", c.value->c_str(), 1);
    } else {
      ::unsetenv("QUENTOR_WARNCOMMAND_LIMIT_MS");
    }
    // An EXPECT lets the loop go on after a mismatch, so the caller's value is put back below in
    // that case too.
    EXPECT_EQ(WarningCommandLimit(), std::chrono::milliseconds(c.ms)) << c.value.value_or("(unset)");
  }
  // An unset variable is restored as unset, not as an empty one.
  if (before) {
    ::setenv("QUENTOR_WARNCOMMAND_LIMIT_MS", before->c_str(), 1);
  } else {
    ::unsetenv("QUENTOR_WARNCOMMAND_LIMIT_MS");
  }
}

}  // namespace
