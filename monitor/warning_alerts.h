// The warning's ways to a person beyond the box: desktop notifications
// (WarnNotify) and the warning command (WarnCommand). Both follow the
// conditions that the warnings check found, after delay and hysteresis, so
// they agree with the box, the tray animation and the UDP Warning byte.
//
//   notification: one when the conditions gain a condition (the warning text,
//                 urgency critical), one "cleared" when they all end; a
//                 condition that only goes on, or one of several that ends,
//                 sends none;
//   command:      one run per change of the conditions, QUENTOR_EVENT
//                 "warning" while any holds, "cleared" when they all end.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor/display_texts.h"

class DesktopNotifier;
class WarningCommand;

// What one change of the conditions calls for.
struct AlertStep {
  bool notifyWarning = false;  // a condition began
  bool notifyCleared = false;  // the last condition ended
  bool runCommand = false;     // the conditions changed

  bool operator==(const AlertStep&) const = default;
};
AlertStep NextAlertStep(unsigned char previous, unsigned char current);

// "cpu pwr sys fan1 fan2 fan3": the words of the set bits, in bit order.
std::string ConditionWords(unsigned char conditions);

// QUENTOR_EVENT, QUENTOR_CONDITIONS, QUENTOR_TEXT and the thirteen readings
// QUENTOR_CPU ... QUENTOR_M12V (named after the value fields, the texts as
// the window shows them), "NAME=value" each.
std::vector<std::string> WarningCommandEnvironment(unsigned char conditions, const std::string& text,
                                                   const DisplayTexts& texts);

// The text of the "cleared" notification and of QUENTOR_TEXT when the
// conditions have ended.
std::string ClearedText();

// The command's time limit: 30 s, or QUENTOR_WARNCOMMAND_LIMIT_MS (a positive
// number of milliseconds, at most kLongestCommandLimitMs: more is limited to
// that) from the environment, which the tests set. Anything else (empty, 0,
// negative, not a decimal number) gives the 30 s.
inline constexpr long long kLongestCommandLimitMs = 2147483647;  // 24.8 days
std::chrono::milliseconds WarningCommandLimit();

class WarningAlerts {
 public:
  using Report = std::function<void(const std::string& line)>;

  WarningAlerts(Report report, std::chrono::milliseconds commandLimit,
                std::chrono::milliseconds notifyAnswerLimit = std::chrono::seconds(5));
  ~WarningAlerts();

  // After every warnings check (window thread): the conditions found, the
  // texts of that cycle, WarnNotify and WarnCommand as they are now. Starts
  // the notifier's and the command's threads when they are first needed.
  void Update(unsigned char conditions, const DisplayTexts& texts, bool notify,
              const std::string& command);

  // Waits until the notifications and the command runs asked for so far are
  // done; for tests.
  void WaitIdle();

 private:
  Report report_;
  std::chrono::milliseconds commandLimit_;
  std::chrono::milliseconds notifyAnswerLimit_;
  unsigned char previous_ = 0;
  std::string checkedCommand_;  // the WarnCommand last looked at
  bool commandUsable_ = true;   // it splits into words
  std::unique_ptr<DesktopNotifier> notifier_;
  std::unique_ptr<WarningCommand> command_;
};
