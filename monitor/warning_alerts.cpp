/*
 * Turns the condition byte of one warnings check into alerts by comparing it with the byte of the
 * check before. Update first vets a command line it has not seen yet, then lets NextAlertStep
 * decide what the change calls for, and hands the work to a DesktopNotifier and a WarningCommand,
 * which are created at first need and kept. Both get the same text. previous_ carries the state
 * from call to call, so Update must also be called for a check that finds nothing, or the end of a
 * warning goes unnoticed.
 */
#include "monitor/warning_alerts.h"

#include <algorithm>
#include <cstdlib>

#include "monitor/desktop_notifier.h"
#include "monitor/exec_line.h"
#include "monitor/warning_command.h"
#include "monitor/warnings.h"
#include "platform/system/translate.h"

namespace {

// Indexed by bit number: ConditionWords pairs entry n with bit n, so the order here must follow
// the condition bits.
constexpr const char* kConditionWords[6] = {"cpu", "pwr", "sys", "fan1", "fan2", "fan3"};

// Environment names of the thirteen value fields, in the order of DisplayTexts.
struct ReadingName {
  SharedText DisplayTexts::*text;
  const char* name;
};
constexpr ReadingName kReadingNames[13] = {
    {&DisplayTexts::CPU, "QUENTOR_CPU"},   {&DisplayTexts::PWR, "QUENTOR_PWR"},
    {&DisplayTexts::SYS, "QUENTOR_SYS"},   {&DisplayTexts::Fan1, "QUENTOR_FAN1"},
    {&DisplayTexts::Fan2, "QUENTOR_FAN2"}, {&DisplayTexts::Fan3, "QUENTOR_FAN3"},
    {&DisplayTexts::VID, "QUENTOR_VID"},   {&DisplayTexts::VTT, "QUENTOR_VTT"},
    {&DisplayTexts::P33V, "QUENTOR_P33V"}, {&DisplayTexts::P5V, "QUENTOR_P5V"},
    {&DisplayTexts::M5V, "QUENTOR_M5V"},   {&DisplayTexts::P12V, "QUENTOR_P12V"},
    {&DisplayTexts::M12V, "QUENTOR_M12V"},
};

constexpr std::chrono::milliseconds kCommandLimit = std::chrono::seconds(30);

}  // namespace

AlertStep NextAlertStep(unsigned char previous, unsigned char current) {
  AlertStep step;
  // Only bits that are new count. From 1 to 3 the expression leaves 2, a warning; from 3 to 1 it
  // leaves 0, so only the command runs.
  step.notifyWarning = (current & ~previous) != 0;
  step.notifyCleared = current == 0 && previous != 0;
  step.runCommand = current != previous;
  return step;
}

std::string ConditionWords(unsigned char conditions) {
  std::string words;
  for (int bit = 0; bit < 6; ++bit) {
    if ((conditions & (1u << bit)) == 0) continue;
    if (!words.empty()) words += ' ';
    words += kConditionWords[bit];
  }
  return words;
}

std::vector<std::string> WarningCommandEnvironment(unsigned char conditions, const std::string& text,
                                                   const DisplayTexts& texts) {
  std::vector<std::string> env;
  env.push_back(std::string("QUENTOR_EVENT=") + (conditions != 0 ? "warning" : "cleared"));
  env.push_back("QUENTOR_CONDITIONS=" + ConditionWords(conditions));
  env.push_back("QUENTOR_TEXT=" + text);
  // Get copies each text under that text's own lock, so every value is whole.
  for (const ReadingName& r : kReadingNames) env.push_back(std::string(r.name) + "=" + (texts.*r.text).Get());
  return env;
}

std::string ClearedText() { return win::Tr("The warning has cleared: no condition holds any more."); }

std::chrono::milliseconds WarningCommandLimit() {
  const char* value = std::getenv("QUENTOR_WARNCOMMAND_LIMIT_MS");
  if (value == nullptr) return kCommandLimit;
  char* end = nullptr;
  const long long ms = std::strtoll(value, &end, 10);
  // "5s" stops at the s and "" converts nothing, so both give the default. A number too big for
  // long long comes back as the largest one and is cut down below.
  if (end == value || *end != '\0' || ms <= 0) return kCommandLimit;
  // The runner adds the limit to the clock's present time (in nanoseconds),
  // where a limit of centuries would overflow and end every run at once.
  return std::chrono::milliseconds(std::min(ms, kLongestCommandLimitMs));
}

WarningAlerts::WarningAlerts(Report report, std::chrono::milliseconds commandLimit,
                             std::chrono::milliseconds notifyAnswerLimit)
    : report_(std::move(report)), commandLimit_(commandLimit), notifyAnswerLimit_(notifyAnswerLimit) {}

WarningAlerts::~WarningAlerts() = default;

void WarningAlerts::Update(unsigned char conditions, const DisplayTexts& texts, bool notify,
                           const std::string& command) {
  // A command line that cannot run is said at the first check after the start
  // or the reload that brought it, not only at the next change of the conditions.
  if (command != checkedCommand_) {
    checkedCommand_ = command;
    std::string error;
    // An empty command counts as usable, so switching the command off reports nothing.
    commandUsable_ = command.empty() || SplitExecLine(command, error).has_value();
    if (!commandUsable_) report_(UnusableCommandLine(command, error));
  }
  const AlertStep step = NextAlertStep(previous_, conditions);
  // Stored even when notify is off or no command is set: switching notifications on during a
  // lasting warning sends nothing until the conditions change.
  previous_ = conditions;
  if (!step.runCommand) return;
  const std::string text = conditions != 0 ? ComposeWarning(conditions) : ClearedText();
  if (notify && (step.notifyWarning || step.notifyCleared)) {
    if (!notifier_) notifier_ = std::make_unique<DesktopNotifier>(report_, notifyAnswerLimit_);
    Notification n;
    n.summary = step.notifyWarning ? win::Tr("QUENTOR: warning") : win::Tr("QUENTOR: warning cleared");
    n.body = text;
    n.urgency = step.notifyWarning ? NotificationUrgency::kCritical : NotificationUrgency::kNormal;
    notifier_->Post(std::move(n));
  }
  if (!command.empty() && commandUsable_) {
    if (!command_) command_ = std::make_unique<WarningCommand>(report_, commandLimit_);
    command_->Submit(command, WarningCommandEnvironment(conditions, text, texts));
  }
}

void WarningAlerts::WaitIdle() {
  if (notifier_) notifier_->WaitIdle();
  if (command_) command_->WaitIdle();
}
