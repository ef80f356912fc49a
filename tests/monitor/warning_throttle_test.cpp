// How often the headless monitor prints a warning: when it begins, when its
// text changes, at most every ten minutes while it lasts, and once when it
// clears.
#include "monitor/warning_throttle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = WarningThrottle::Action;
using std::chrono::minutes;
using std::chrono::seconds;

struct Step {
  WarningThrottle::Clock::duration at;  // since the start
  std::string text;                     // empty: no condition
  Action expected;
};

TEST(WarningThrottle, PrintsBeginningsChangesEveryTenMinutesAndTheEnd) {
  const std::string hot = "CPU hot";
  const std::string hotAndFan = "CPU hot, fan 1 stopped";
  const Step steps[] = {
      {seconds(0), "", Action::kNone},            // nothing to say
      {seconds(2), hot, Action::kShow},           // begins
      {seconds(4), hot, Action::kNone},           // lasts: quiet
      {minutes(10), hot, Action::kNone},          // 9 min 58 s after it was shown
      {seconds(602), hot, Action::kShow},         // ten minutes on: once more
      {seconds(604), hotAndFan, Action::kShow},   // the text changes
      {seconds(606), hotAndFan, Action::kNone},
      {seconds(608), hot, Action::kShow},         // changes back
      {seconds(610), "", Action::kCleared},       // ends: once
      {seconds(612), "", Action::kNone},
      {seconds(614), hot, Action::kShow},         // a new beginning
  };
  WarningThrottle throttle;
  const WarningThrottle::Clock::time_point start{};
  for (const Step& step : steps) {
    EXPECT_EQ(throttle.Next(step.text, start + step.at), step.expected)
        << std::chrono::duration_cast<seconds>(step.at).count() << " s: '" << step.text << "'";
  }
}

class RecordingView : public MonitorView {
 public:
  void ShowValue(int, const std::string&) override { ++values; }
  int ShowMessage(const std::string& text, MessageKind kind) override {
    shown.push_back(text);
    kinds.push_back(kind);
    return 1;
  }
  int values = 0;
  std::vector<std::string> shown;
  std::vector<MessageKind> kinds;
};

TEST(ThrottledView, HoldsBackOnlyRepeatedWarnings) {
  RecordingView inner;
  WarningThrottle throttle(minutes(10));
  ThrottledView view(inner, throttle);
  EXPECT_EQ(view.ShowMessage("hot", MessageKind::Warning), 1);
  EXPECT_EQ(view.ShowMessage("hot", MessageKind::Warning), 2);  // held back
  EXPECT_EQ(view.ShowMessage("error", MessageKind::Error), 1);  // other kinds pass
  EXPECT_EQ(view.ShowMessage("error", MessageKind::Error), 1);
  view.ShowValue(1001, "45.5");
  EXPECT_EQ(inner.shown, (std::vector<std::string>{"hot", "error", "error"}));
  EXPECT_EQ(inner.values, 1);
}

}  // namespace
