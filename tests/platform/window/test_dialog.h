// A tiny program of our own for the window-system tests: a resource module
// with a status-like dialog (template 102), a modal child (100), a menu and
// two icons, and a dialog class that logs every handler it runs.
#pragma once

#include <unistd.h>

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/headless/headless_backend.h"
#include "platform/window/window_system.h"

namespace testdlg {

using namespace win;

constexpr int kMain = 102;
constexpr int kChild = 100;
constexpr int kValue = 1001;
constexpr int kMeasure = 1013;
constexpr int kMenu = 144;
constexpr UINT kPing = WM_APP + 1;     // logged with its wParam
constexpr UINT kAnswer = WM_APP + 2;   // returns 42
// With WM_APP at 0x8000 this is WM_APP + 0x83, in the same private range as kPing (0x8001) and
// kAnswer (0x8002), so the three cases in OnMessage stay distinct.
constexpr UINT kTray = 0x8083;

constexpr DWORD kMainStyle =
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT;

// The geometry tests work out pixel rectangles from these numbers, so moving a control here means
// recalculating them there.
inline constexpr std::array kMainControls{
    ControlTemplate{ControlKind::Label, -1, "CPU", 6, 14, 14, 8, TextAlign::Left, 0, 0},
    ControlTemplate{ControlKind::ValueField, kValue, "*", 26, 12, 24, 10, TextAlign::Right,
                    CS_SUNKEN | CS_CENTERIMAGE, 0},
    ControlTemplate{ControlKind::PushButton, kMeasure, "", 2, 100, 42, 6, TextAlign::Center,
                    CS_NOTIFY | CS_TABSTOP | CS_STATICEDGE, 0},
};
inline constexpr std::array kChildControls{
    ControlTemplate{ControlKind::Icon, -1, "", 5, 5, 20, 20, TextAlign::Left, 0, 128},
    ControlTemplate{ControlKind::DefPushButton, IDOK, "OK", 68, 61, 32, 14, TextAlign::Center,
                    CS_TABSTOP, 0},
};
inline constexpr std::array kDialogs{
    DialogTemplate{kMain, "VANTRELL", 0, 0, 138, 107, "ＭＳ ゴシック", 9, kMainStyle,
                   WS_EX_APPWINDOW, kMainControls},
    DialogTemplate{kChild, "バージョン情報", 0, 0, 167, 82, "ＭＳ ゴシック", 9,
                   WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                   WS_EX_CLIENTEDGE, kChildControls},
};
inline constexpr std::array kStrings{StringResource{101, "ﾊﾞｰｼﾞｮﾝ情報(&A)"}};
// The entry with id 0 and no text is the separator; it counts as an item, so the loaded menu has
// four and the last command sits at index 3.
inline constexpr std::array kMenuItems{
    MenuItemTemplate{32771, "モニタの一時停止"},
    MenuItemTemplate{32772, "高精度モニタ"},
    MenuItemTemplate{0, nullptr},
    MenuItemTemplate{32781, "プログラムの終了"},
};
inline constexpr std::array kMenus{MenuTemplate{kMenu, kMenuItems}};

// XPM text: 4 columns, 2 rows, 3 colours and 1 character per pixel, followed by the three colour
// lines and the two rows.
inline const char* const kIcon128[] = {
    "4 2 3 1", ". c None", "r c #FF0000", "g c #00FF00", ".rgr", "gg..",
};
inline const char* const kBroken136[] = {"4 1 1 1", ". c None", "..."};  // row too short
// The last number is the count of strings in the picture, header line included: 1 + 3 colours + 2
// rows = 6, and 1 + 1 + 1 = 3. It must follow any change to the arrays.
inline constexpr std::array kIcons{
    IconPicture{128, kIcon128, 6},
    IconPicture{136, kBroken136, 3},
};

// An inline variable is one object in the whole program, so &kModule is the same address in each
// source file that includes this header.
inline const ResourceModule kModule{"TEST", kDialogs, kStrings, kMenus, kIcons};

// Logs the handlers in the order they run, with what a test needs to see.
class LogDialog : public DialogBase {
 public:
  explicit LogDialog(int templateId = kMain, DialogBase* parent = nullptr)
      : DialogBase(&kModule, templateId, parent) {}

  std::vector<std::string> log;
  // What OnCreate returns once the base class has agreed; -1 refuses the window.
  int createResult = 0;
  std::function<void()> onCreate;  // runs inside OnCreate
  std::function<void(WPARAM)> onPing;
  // Filled in step with pings: entry i is the thread that handled pings[i].
  std::vector<pid_t> pingThreads;
  std::vector<WPARAM> pings;
  // wParam is the icon's id and lParam the mouse message, for example {5, WM_RBUTTONUP}.
  std::vector<std::pair<WPARAM, LPARAM>> trayEvents;
  // Starts as true so that a test that finds false knows OnInitDialog really ran and saw a hidden
  // window.
  bool visibleAtInit = true;

  // The check matters because back() on an empty vector is undefined.
  std::string Last() const { return log.empty() ? "" : log.back(); }

 protected:
  // The hook runs after the log entry and before the base class, so a test can post messages or
  // look at the window while creation is still undecided.
  int OnCreate() override {
    log.push_back("create");
    if (onCreate) onCreate();
    if (DialogBase::OnCreate() == -1) return -1;
    return createResult;
  }
  bool OnInitDialog() override {
    log.push_back("initdialog");
    // Read before the base class runs, so nothing it does can affect the answer.
    visibleAtInit = IsWindowVisible();
    return DialogBase::OnInitDialog();
  }
  void OnDestroy() override { log.push_back("destroy"); }
  // Takes kMeasure and the menu range whatever the notification code; other ids, IDOK and IDCANCEL
  // among them, are left to the base class.
  bool OnCmdMsg(UINT id, UINT code) override {
    if (id == static_cast<UINT>(kMeasure)) {
      log.push_back("measure");
      return true;
    }
    // Both ends count, and ids in the gap between 32772 and 32781 are logged too, although the
    // menu has no such items.
    if (id >= 32771 && id <= 32781) {
      log.push_back("menu " + std::to_string(id));
      return true;
    }
    return DialogBase::OnCmdMsg(id, code);
  }
  // The handlers that forward log first, so their entry stands before those of handlers the base
  // class goes on to call: a close gives "close", then "cancel".
  void OnOK() override {
    log.push_back("ok");
    DialogBase::OnOK();
  }
  void OnCancel() override {
    log.push_back("cancel");
    DialogBase::OnCancel();
  }
  void OnSysCommand(UINT command, LPARAM lParam) override {
    log.push_back("syscommand " + std::to_string(command));
    DialogBase::OnSysCommand(command, lParam);
  }
  // Type 1 is a minimised window, reported as 0x0, and type 0 a normal one; cx and cy are the
  // client size, not the window's.
  void OnSize(UINT type, int cx, int cy) override {
    log.push_back("size " + std::to_string(type) + " " + std::to_string(cx) + "x" +
                  std::to_string(cy));
  }
  void OnLButtonDblClk(UINT flags, Point at) override {
    log.push_back("ldbl " + std::to_string(flags) + " " + std::to_string(at.x) + "," +
                  std::to_string(at.y));
  }
  void OnRButtonDblClk(UINT flags, Point at) override {
    log.push_back("rdbl " + std::to_string(flags) + " " + std::to_string(at.x) + "," +
                  std::to_string(at.y));
  }
  void OnClose() override {
    log.push_back("close");
    DialogBase::OnClose();
  }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override {
    // Handled unless the default case says otherwise, so a new case needs no line of its own for
    // this.
    handled = true;
    switch (msg) {
      case kPing:
        log.push_back("ping " + std::to_string(wParam));
        pings.push_back(wParam);
        pingThreads.push_back(gettid());
        // Comes last because the hook may run a nested message loop; this ping is then already
        // recorded before any that are handled inside it.
        if (onPing) onPing(wParam);
        return 0;
      case kAnswer:
        return 42;
      case kTray:
        trayEvents.emplace_back(wParam, lParam);
        return 0;
      default:
        handled = false;
        return 0;
    }
  }
};

}  // namespace testdlg
