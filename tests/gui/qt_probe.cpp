/*
 * Supplies the resources and process-wide fixture of the Qt backend tests, and the recording half
 * of their dialog. A gtest environment starts the X session first, points the backend's state
 * report into that session's directory and only then installs the Qt backend; teardown runs in
 * reverse. Session() and ReportLines() read the globals set there, so they are of use only between
 * the two. ProbeDialog's handlers all funnel into Record(), and the query methods scan the same
 * list under the same mutex.
 */
#include "tests/gui/qt_probe.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/window/headless/headless_backend.h"
#include "platform/window/qt/qt_backend.h"

namespace guitest {
namespace {

using namespace win;

const ControlTemplate kControls[] = {
    {ControlKind::GroupBox, -1, " 枠 ", 2, 2, 60, 44, TextAlign::Center, 0, 0},
    {ControlKind::Label, -1, "CPU", kLabelX, kLabelY, kLabelCx, kLabelCy, TextAlign::Left, 0, 0},
    {ControlKind::ValueField, kValueField, "", kValueX, kValueY, kValueCx, kValueCy, TextAlign::Right,
     CS_CENTERIMAGE | CS_SUNKEN, 0},
    {ControlKind::PushButton, kBarButton, "", kBarX, kBarY, kBarCx, kBarCy, TextAlign::Center,
     CS_NOTIFY | CS_TABSTOP | CS_STATICEDGE | CS_CENTERIMAGE, 0},
    {ControlKind::DefPushButton, IDOK, "OK", 70, 40, 32, 14, TextAlign::Center, CS_TABSTOP, 0},
};

const DialogTemplate kDialogs[] = {
    {kTestDialog, "テスト窓", kDialogX, kDialogY, kDialogCx, kDialogCy, "ＭＳ ゴシック", 9,
     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT, WS_EX_APPWINDOW, kControls},
};

// XPM data: size, colour count and characters per pixel, then one colour line, then 16 rows, 18
// strings in all. One flat colour lets a test identify the icon from a single screen pixel.
const char* const kRed[] = {
    "16 16 1 1", "r c #FF0000",     "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr",
};
const char* const kBlue[] = {
    "16 16 1 1", "b c #0000FF",     "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb",
    "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbb",
};
const IconPicture kIcons[] = {
    {kRedIcon, kRed, static_cast<int>(std::size(kRed))},
    {kBlueIcon, kBlue, static_cast<int>(std::size(kBlue))},
};

// Its address serves as the module handle, so it needs static storage, as do the tables it refers
// to.
const ResourceModule kModule{"GUITEST", kDialogs, {}, {}, kIcons};

// Borrowed from the environment, which owns the session.
XSession* gSession = nullptr;
std::string gReport;

// One X session and one Qt backend for the whole test process; gtest runs
// each test as a process of its own under ctest, so each has its display.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    session_ = std::make_unique<XSession>();
    std::string error;
    ASSERT_TRUE(session_->Start(error)) << error;
    gSession = session_.get();
    gReport = session_->Dir() + "/state";
    // Set before the backend is created, replacing any inherited value, so that both sides use one
    // path.
    setenv("QUENTOR_QT_STATE", gReport.c_str(), 1);
    // Static because Qt keeps referring to argc and argv for as long as its application object
    // lives.
    static int argc = 1;
    static char name[] = "gui_qt_backend_test";
    static char* argv[] = {name, nullptr};
    // Checked first, since a Qt application that finds no display aborts the whole process instead
    // of failing one assertion.
    ASSERT_TRUE(QtDisplayReachable());
    SetBackend(CreateQtBackend(argc, argv));
    ASSERT_STREQ(GetBackend().Name(), "qt");
  }
  void TearDown() override {
    // The Qt backend goes before its display does.
    SetBackend(std::make_unique<HeadlessBackend>());
    gSession = nullptr;
    session_.reset();
  }

 private:
  std::unique_ptr<XSession> session_;
};

// The initialiser registers the environment before main() runs the tests; gtest takes ownership
// and deletes it.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

XSession& Session() { return *gSession; }

void WhenReady(std::function<bool()> ready, std::function<void()> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, ready = std::move(ready), act = std::move(act)] {
    if (!ready()) return;
    // Stopped before act(), which may run an event loop of its own where another tick would call
    // act() again. Deletion is deferred because the running lambda belongs to the timer's
    // connection.
    timer->stop();
    timer->deleteLater();
    act();
  });
  timer->start(20);
}

HINSTANCE TestModule() { return &kModule; }

// Reads the file afresh on each call; one that can't be opened gives an empty list. The tab in the
// prefix keeps a kind from matching a longer one that starts with it.
std::vector<std::string> ReportLines(const std::string& kind) {
  std::ifstream in(gReport);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(kind + "\t", 0) == 0) lines.push_back(line);
  }
  return lines;
}

// Takes no lock itself: Count() does, and the mutex is not recursive.
bool ProbeDialog::Received(UINT msg, WPARAM wParam) const { return Count(msg, wParam) > 0; }

bool ProbeDialog::ReceivedMsg(UINT msg) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Message& m : messages_) {
    if (m.msg == msg) return true;
  }
  return false;
}

int ProbeDialog::Count(UINT msg, WPARAM wParam) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const Message& m : messages_) {
    if (m.msg == msg && m.wParam == wParam) ++n;
  }
  return n;
}

std::vector<std::string> ProbeDialog::MoveTo(int clientX, int clientY) const {
  const QPoint p = Window().Widget()->mapToGlobal(QPoint(clientX, clientY));
  return {"mousemove", std::to_string(p.x()), std::to_string(p.y())};
}

void ProbeDialog::Record(UINT msg, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.push_back(Message{msg, wParam, lParam});
}

bool ProbeDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  Record(WM_COMMAND, wParam, lParam);
  return true;  // recorded only: the tests end their dialogs themselves
}

void ProbeDialog::OnSysCommand(UINT command, LPARAM lParam) {
  Record(WM_SYSCOMMAND, command, lParam);
  // Close requests and commands 0x10 to 0x1F are recorded only; the mask drops the low four bits,
  // so 0x12 counts as 0x10. Others, such as minimise, still get their default action.
  if (command != SC_CLOSE && (command & 0xFFF0u) != 0x10) Default(WM_SYSCOMMAND, command, lParam);
}

// Width goes in the low word and height in the high one: 200 x 100 is stored as 0x006400C8.
void ProbeDialog::OnSize(UINT type, int cx, int cy) { Record(WM_SIZE, type, MAKEWPARAM(cx, cy)); }

void ProbeDialog::OnLButtonDblClk(UINT flags, Point at) { Record(WM_LBUTTONDBLCLK, flags, MAKEWPARAM(at.x, at.y)); }

void ProbeDialog::OnRButtonDblClk(UINT flags, Point at) { Record(WM_RBUTTONDBLCLK, flags, MAKEWPARAM(at.x, at.y)); }

// Default handling is not invoked, so a close request leaves only a record.
void ProbeDialog::OnClose() { Record(WM_CLOSE, 0, 0); }

LRESULT ProbeDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Application messages, such as a tray icon's callback, are claimed here; lower ones leave
  // handled untouched.
  if (msg >= WM_APP) {
    Record(msg, wParam, lParam);
    handled = true;
  }
  return 0;
}

}  // namespace guitest
