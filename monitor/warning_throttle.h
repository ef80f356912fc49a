// How often a monitor without a window prints its warning. A window shows the
// box after every measurement that finds a condition (one box at a time); on
// a terminal or in a journal that would be one line per cycle for as long as
// a fan stays stopped. Headless, the warning is printed when it begins and
// when its text changes, then at most once per repeat interval while it
// lasts, and the end of it is reported once.
#pragma once

#include <chrono>
#include <string>

#include "monitor/monitor_view.h"

class WarningThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Action { kNone, kShow, kCleared };

  explicit WarningThrottle(Clock::duration repeat = std::chrono::minutes(10)) : repeat_(repeat) {}

  // After a measurement: text is the warning it would show, empty when no
  // condition holds. kShow: show text now; kCleared: the warning shown
  // before has ended.
  Action Next(const std::string& text, Clock::time_point now);

 private:
  Clock::duration repeat_;
  std::string shown_;  // the warning last shown; empty while none lasts
  Clock::time_point shownAt_{};
};

// A view that passes everything on to inner but lets the throttle decide
// whether a warning is shown; a warning held back counts as dropped (2, as a
// warning behind an open box).
class ThrottledView : public MonitorView {
 public:
  ThrottledView(MonitorView& inner, WarningThrottle& throttle) : inner_(inner), throttle_(throttle) {}
  void ShowValue(int controlId, const std::string& text) override {
    inner_.ShowValue(controlId, text);
  }
  int ShowMessage(const std::string& text, MessageKind kind) override;

 private:
  MonitorView& inner_;
  WarningThrottle& throttle_;
};
