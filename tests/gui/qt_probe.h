// What the Qt backend tests run: a private X session with the Qt backend
// installed for the whole test process, a small dialog of their own, and a
// dialog class that records every message it is given.
#pragma once

#include <QCoreApplication>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/qt/qt_window.h"
#include "platform/window/window_system.h"
#include "tests/gui/x_session.h"

namespace guitest {

// The session of this test process (started by the gtest environment).
XSession& Session();
// The state report the backend writes (QUENTOR_QT_STATE), read as lines.
std::vector<std::string> ReportLines(const std::string& kind);

// Processes Qt events until pred() holds, at most timeoutMs.
template <typename Pred>
bool PumpUntil(Pred pred, int timeoutMs = 10000) {
  return WaitUntil(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return pred();
      },
      timeoutMs);
}

// Runs act once ready() holds, checked every 20 ms from whatever event loop
// runs then: a menu's or a message box's nested loop blocks the test's own
// code until it ends, so what is done inside one is scheduled this way.
void WhenReady(std::function<bool()> ready, std::function<void()> act);

// Test resources: dialog 7, "テスト窓", 110 x 62 dialog units at (10, 8),
// with a group box, a label "CPU", value field 1001, a text-less bar button
// 1013 (static edge, like the status window's) and a default button IDOK.
// Icons 20 (plain red) and 21 (plain blue), 16 x 16.
win::HINSTANCE TestModule();
constexpr int kTestDialog = 7;
constexpr int kValueField = 1001;
constexpr int kBarButton = 1013;
constexpr int kRedIcon = 20;
constexpr int kBlueIcon = 21;
// Template numbers, in dialog units.
constexpr int kDialogX = 10, kDialogY = 8, kDialogCx = 110, kDialogCy = 62;
constexpr int kLabelX = 6, kLabelY = 14, kLabelCx = 14, kLabelCy = 8;
constexpr int kValueX = 26, kValueY = 12, kValueCx = 24, kValueCy = 10;
constexpr int kBarX = 2, kBarY = 50, kBarCx = 42, kBarCy = 6;

struct Message {
  win::UINT msg;
  win::WPARAM wParam;
  win::LPARAM lParam;
};

class ProbeDialog : public win::DialogBase {
 public:
  explicit ProbeDialog(int templateId = kTestDialog, DialogBase* parent = nullptr)
      : DialogBase(TestModule(), templateId, parent) {}

  win::qt::QtWindow& Window() const { return *dynamic_cast<win::qt::QtWindow*>(GetSafeHwnd()); }
  std::uint32_t XId() const { return static_cast<std::uint32_t>(Window().Widget()->winId()); }

  std::vector<Message> Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }
  bool Received(win::UINT msg, win::WPARAM wParam) const;
  bool ReceivedMsg(win::UINT msg) const;
  int Count(win::UINT msg, win::WPARAM wParam) const;
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
  }
  // xdotool arguments that move the pointer to a client-area point.
  std::vector<std::string> MoveTo(int clientX, int clientY) const;

 protected:
  bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
  void OnSysCommand(win::UINT command, win::LPARAM lParam) override;
  void OnSize(win::UINT type, int cx, int cy) override;
  void OnLButtonDblClk(win::UINT flags, win::Point at) override;
  void OnRButtonDblClk(win::UINT flags, win::Point at) override;
  void OnClose() override;
  win::LRESULT OnMessage(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam, bool& handled) override;

 private:
  void Record(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
};

}  // namespace guitest
