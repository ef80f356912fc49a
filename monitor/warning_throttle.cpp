/*
 * Holds back a warning that repeats the last one shown until repeat_ has passed; messages of other
 * kinds go straight to the inner view.
 */
#include "monitor/warning_throttle.h"

WarningThrottle::Action WarningThrottle::Next(const std::string& text, Clock::time_point now) {
  if (text.empty()) {
    if (shown_.empty()) return Action::kNone;
    // Forgetting the text lets the same warning show at once when it returns.
    shown_.clear();
    return Action::kCleared;
  }
  // Suppressed repeats leave shownAt_ alone, so they do not prolong the wait.
  if (text == shown_ && now - shownAt_ < repeat_) return Action::kNone;
  shown_ = text;
  shownAt_ = now;
  return Action::kShow;
}

int ThrottledView::ShowMessage(const std::string& text, MessageKind kind) {
  if (kind != MessageKind::Warning ||
      throttle_.Next(text, WarningThrottle::Clock::now()) == WarningThrottle::Action::kShow) {
    return inner_.ShowMessage(text, kind);
  }
  return 2;  // IDCANCEL: not shown
}
