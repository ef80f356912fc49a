// Notification-area icons of the Qt backend in icewm's tray: the picture
// really shown, the tip, changes from another thread, clicks as the
// callback message.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>

#include "tests/gui/qt_probe.h"

namespace guitest {
namespace {

using namespace win;

constexpr UINT kCallback = WM_APP + 3;
constexpr UINT kIconId = 7;

struct TrayLine {
  int resource = 0;
  bool visible = false;
  XRect rect;
  std::string tip;
};

// The icon's record in the backend's state report.
std::optional<TrayLine> Tray() {
  for (const std::string& line : ReportLines("tray")) {
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string s; std::getline(in, s, '\t');) f.push_back(s);
    if (f.size() < 7 || f[1] != std::to_string(kIconId)) continue;
    TrayLine t;
    t.resource = std::stoi(f[3].substr(f[3].find('=') + 1));
    t.visible = f[4] == "visible=1";
    std::sscanf(f[5].c_str(), "%d,%d,%d,%d", &t.rect.x, &t.rect.y, &t.rect.width, &t.rect.height);
    t.tip = f[6];
    return t;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> CentrePixel(const TrayLine& t) {
  return Session().PixelAt(t.rect.x + t.rect.width / 2, t.rect.y + t.rect.height / 2);
}

NOTIFYICONDATA Record(HWND hwnd, HICON icon, const char* tip) {
  NOTIFYICONDATA nid;
  nid.cbSize = sizeof nid;
  nid.hWnd = hwnd;
  nid.uID = kIconId;
  nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  nid.uCallbackMessage = kCallback;
  nid.hIcon = icon;
  std::strncpy(nid.szTip, tip, sizeof nid.szTip - 1);
  return nid;
}

bool Clicked(const ProbeDialog& d, LPARAM mouse) {
  for (const Message& m : d.Messages()) {
    if (m.msg == kCallback && m.wParam == kIconId && m.lParam == mouse) return true;
  }
  return false;
}

TEST(QtTrayIcon, ShowsItsPictureAndTipAndReportsClicksWithItsId) {
  ProbeDialog d;
  ASSERT_TRUE(d.Create());
  HICON red = LoadIconImage(TestModule(), kRedIcon, 16, 16);
  HICON blue = LoadIconImage(TestModule(), kBlueIcon, 16, 16);
  ASSERT_NE(red, nullptr);
  ASSERT_NE(blue, nullptr);

  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, Record(d.GetSafeHwnd(), red, "温度 45.5℃")));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, Record(d.GetSafeHwnd(), red, "twice")));  // the id is taken
  // The picture on screen and the state report are two views that catch up
  // separately: wait for both, then check what each says.
  std::optional<TrayLine> shown;
  EXPECT_TRUE(PumpUntil([&] {
    shown = Tray();
    return shown && shown->visible && shown->rect.width > 0 && CentrePixel(*shown) == 0xFF0000u &&
           shown->tip == "温度 45.5℃" && shown->resource == kRedIcon;
  }));
  ASSERT_TRUE(shown);
  EXPECT_EQ(CentrePixel(*shown), 0xFF0000u);
  EXPECT_EQ(shown->tip, "温度 45.5℃");
  EXPECT_EQ(shown->resource, kRedIcon);
  Session().Screenshot(ScreenshotDir() + "/qt-tray-icon.png");

  // Changed by another thread, as the animation does; the caller's icon may
  // go as soon as the call returns.
  HICON transient = LoadIconImage(TestModule(), kBlueIcon, 16, 16);
  std::thread animation([&] {
    NOTIFYICONDATA nid = Record(d.GetSafeHwnd(), transient, "青");
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, nid));
  });
  animation.join();
  DestroyIcon(transient);
  EXPECT_TRUE(PumpUntil([&] {
    shown = Tray();
    return shown && CentrePixel(*shown) == 0x0000FFu && shown->tip == "青" && shown->resource == kBlueIcon;
  }));
  ASSERT_TRUE(shown);
  EXPECT_EQ(CentrePixel(*shown), 0x0000FFu);
  EXPECT_EQ(shown->tip, "青");
  EXPECT_EQ(shown->resource, kBlueIcon);

  // Clicks: the callback message with the icon id and the mouse message.
  const TrayLine t = *shown;
  const std::string x = std::to_string(t.rect.x + t.rect.width / 2), y = std::to_string(t.rect.y + t.rect.height / 2);
  ASSERT_TRUE(Session().Xdotool({"mousemove", x, y, "click", "1"}));
  ASSERT_TRUE(PumpUntil([&] { return Clicked(d, WM_LBUTTONDOWN); }));
  ASSERT_TRUE(Session().Xdotool({"mousemove", x, y, "click", "3"}));
  ASSERT_TRUE(PumpUntil([&] { return Clicked(d, WM_RBUTTONDOWN); }));

  ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, Record(d.GetSafeHwnd(), nullptr, "")));
  EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, Record(d.GetSafeHwnd(), red, "gone")));
  ASSERT_TRUE(PumpUntil([] { return !Tray().has_value(); }));
  ASSERT_TRUE(PumpUntil([&] { return CentrePixel(t) != 0x0000FFu; }));
  DestroyIcon(red);
  DestroyIcon(blue);
  d.DestroyWindow();
}

TEST(QtTrayIcon, RepeatedChangesAreDroppedAndEveryRealChangeShows) {
  ProbeDialog d;
  ASSERT_TRUE(d.Create());
  HICON red = LoadIconImage(TestModule(), kRedIcon, 16, 16);
  HICON blue = LoadIconImage(TestModule(), kBlueIcon, 16, 16);
  ASSERT_TRUE(red != nullptr && blue != nullptr);
  ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, Record(d.GetSafeHwnd(), red, "a")));
  ASSERT_TRUE(PumpUntil([] {
    const auto t = Tray();
    return t && t->visible && t->rect.width > 0 && CentrePixel(*t) == 0xFF0000u;
  }));
  // The animation at rest: the same picture and tip again and again, then a
  // change of the tip alone, of the picture alone, and back.
  std::thread animation([&] {
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, Record(d.GetSafeHwnd(), red, "a")));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, Record(d.GetSafeHwnd(), red, "b")));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, Record(d.GetSafeHwnd(), blue, "b")));
  });
  animation.join();
  ASSERT_TRUE(PumpUntil([] {
    const auto t = Tray();
    return t && t->tip == "b" && t->resource == kBlueIcon && CentrePixel(*t) == 0x0000FFu;
  }));
  ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, Record(d.GetSafeHwnd(), red, "b")));
  ASSERT_TRUE(PumpUntil([] {
    const auto t = Tray();
    return t && t->resource == kRedIcon && CentrePixel(*t) == 0xFF0000u;
  }));
  EXPECT_EQ(Tray()->tip, "b");
  ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, Record(d.GetSafeHwnd(), nullptr, "")));
  ASSERT_TRUE(PumpUntil([] { return !Tray().has_value(); }));
  DestroyIcon(red);
  DestroyIcon(blue);
  d.DestroyWindow();
}

}  // namespace
}  // namespace guitest
