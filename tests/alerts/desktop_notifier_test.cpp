// The notifier on a private session bus with the tests' notification server:
// each notification replaces the last one, and a server that never answers
// costs one bounded wait per notification, reported once.
#include "monitor/desktop_notifier.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <mutex>
#include <string>

#include "tests/alerts/session_bus.h"
#include "tests/alerts/wait_for.h"

namespace {

using namespace std::chrono_literals;
using testing_support::CountOf;
using testing_support::SessionBus;
using testing_support::TempFolder;

class DesktopNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.Environment().empty()) << bus_.Daemon().Err();
    const std::string env = bus_.Environment();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", env.substr(env.find('=') + 1).c_str(), 1);
  }
  DesktopNotifier::Report Collect() {
    return [this](const std::string& line) {
      std::lock_guard<std::mutex> hold(lock_);
      report_ += line + "\n";
    };
  }
  std::string Reported() {
    std::lock_guard<std::mutex> hold(lock_);
    return report_;
  }
  static Notification Make(const char* body, NotificationUrgency urgency) {
    return Notification{"QUENTOR", body, urgency};
  }

  TempFolder folder_;
  SessionBus bus_{folder_};
  std::mutex lock_;
  std::string report_;
};

TEST_F(DesktopNotifierTest, EachNotificationReplacesTheLastOne) {
  ASSERT_TRUE(bus_.StartNotificationServer());
  DesktopNotifier notifier(Collect(), 5s);
  notifier.Post(Make("first", NotificationUrgency::kCritical));
  notifier.WaitIdle();
  notifier.Post(Make("second\nline", NotificationUrgency::kNormal));
  notifier.WaitIdle();
  const auto calls = bus_.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "replaces=0\turgency=2\tid=1\tsummary=QUENTOR\tbody=first");
  EXPECT_EQ(calls[1], "replaces=1\turgency=1\tid=1\tsummary=QUENTOR\tbody=second\\nline");
  EXPECT_EQ(Reported(), "");
}

TEST_F(DesktopNotifierTest, AServerThatNeverAnswersCostsABoundedWaitReportedOnce) {
  ASSERT_TRUE(bus_.StartNotificationServer(true));
  DesktopNotifier notifier(Collect(), 300ms);
  notifier.Post(Make("first", NotificationUrgency::kCritical));
  notifier.WaitIdle();  // returns once the wait for the answer has run out
  notifier.Post(Make("second", NotificationUrgency::kCritical));
  notifier.WaitIdle();
  EXPECT_EQ(bus_.Calls().size(), 2u);  // the second was tried all the same
  EXPECT_EQ(CountOf(Reported(), "desktop notifications cannot be shown (no answer within 0.3 s)"), 1) << Reported();
  EXPECT_EQ(testing_support::CountLines(Reported()), 1) << Reported();
}

}  // namespace
