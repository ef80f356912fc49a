// The monitor's resource tables. Template order is the order in which the
// controls are created (and so the tab order: the first tab stop, button
// 1013, gets the focus when the status window opens).
#include "ui/resources.h"

#include <array>
#include <iterator>

#include "monitor/display_texts.h"
#include "platform/system/translate.h"

namespace {

#include "ui/icons/app_128.xpm"
#include "ui/icons/fan_136.xpm"
#include "ui/icons/fan_137.xpm"
#include "ui/icons/fan_138.xpm"
#include "ui/icons/fan_139.xpm"
#include "ui/icons/network_141.xpm"
#include "ui/icons/stopped_140.xpm"

using win::ControlKind;
using win::ControlTemplate;
using win::TextAlign;

constexpr win::DWORD kButtonStyle =
    win::CS_NOTIFY | win::CS_TABSTOP | win::CS_STATICEDGE | win::CS_CENTERIMAGE;
// Has no CS_TABSTOP, unlike the button style, so the value fields are not tab stops.
constexpr win::DWORD kValueStyle = win::CS_CENTERIMAGE | win::CS_SUNKEN;

// The defaults suit fixed text: id -1 for a label that no code addresses, and no style bits. A
// label whose text changes at run time needs an id of its own, as the version line of the about
// box has. The last member, 0 here, is where the Icon entry puts its picture's resource id.
constexpr ControlTemplate Label(const char* text, int x, int y, int cx, int cy,
                                TextAlign align = TextAlign::Left, int id = -1,
                                win::DWORD style = 0) {
  return {ControlKind::Label, id, text, x, y, cx, cy, align, style, 0};
}
constexpr ControlTemplate Group(const char* text, int x, int y, int cx, int cy) {
  return {ControlKind::GroupBox, -1, text, x, y, cx, cy, TextAlign::Center, 0, 0};
}
// The three bars differ only in id and x. At x = 2, 48 and 94 with a width of 42 they stand 4
// units apart, and the last ends at 136, 2 units inside the 138-unit dialog. A new width means new
// x values too.
constexpr ControlTemplate Bar(int id, int x) {
  return {ControlKind::PushButton, id, "", x, 100, 42, 6, TextAlign::Center, kButtonStyle, 0};
}
// Fields are 10 units high against 8 for most labels, and their y is 2 less than that of the label
// in the same row: the CPU label is at 14, its field at 12.
constexpr ControlTemplate Value(int id, int x, int y, int cx) {
  return {ControlKind::ValueField, id, "", x, y, cx, 10, TextAlign::Right, kValueStyle, 0};
}
// The unit beside voltage row k. Rows are 12 units apart, so k = 0 gives y = 14, level with VID,
// and k = 6 gives 86, level with -12V. x = 124 leaves 2 units after the value fields, which end at
// 96 + 26 = 122.
constexpr ControlTemplate Volt(int k) { return Label(win::TrNoop("V"), 124, 14 + 12 * k, 8, 10); }

// Coordinates decide where a control appears, its place in this list only when it is created. The
// PWR row therefore stands last although it is drawn at y = 26, between CPU and SYS. IDC_MEASURE
// must stay ahead of the other two bars to remain the first tab stop.
constexpr std::array kStatusControls{
    Label(win::TrNoop("Fan1"), 6, 62, 15, 8),
    Label(win::TrNoop("Fan2"), 6, 74, 15, 8),
    Label(win::TrNoop("Fan3"), 6, 86, 16, 8),
    Label(win::TrNoop("CPU"), 6, 14, 14, 8),
    Label(win::TrNoop("SYS"), 6, 38, 13, 8),
    Group(win::TrNoop(" ファン "), 2, 50, 66, 48),
    Group(win::TrNoop(" 温  度 "), 2, 2, 66, 48),
    Label(win::TrNoop("rpm"), 52, 62, 12, 8, TextAlign::Center),
    Label(win::TrNoop("rpm"), 52, 74, 12, 8, TextAlign::Center),
    Label(win::TrNoop("rpm"), 52, 86, 12, 8, TextAlign::Center),
    Label(win::TrNoop("℃"), 52, 14, 8, 8, TextAlign::Center),
    Label(win::TrNoop("℃"), 52, 38, 8, 8, TextAlign::Center),
    Group(win::TrNoop(" 電  圧 "), 72, 2, 64, 96),
    Label(win::TrNoop("VID"), 76, 14, 12, 8),
    Label(win::TrNoop("VTT"), 76, 26, 14, 8),
    Label(win::TrNoop("3.3V"), 76, 38, 17, 8),
    Label(win::TrNoop("+5V"), 76, 50, 12, 8),
    Label(win::TrNoop("-5V"), 76, 62, 12, 8),
    Label(win::TrNoop("+12V"), 76, 74, 16, 8),
    Label(win::TrNoop("-12V"), 76, 86, 16, 8),
    Volt(0), Volt(1), Volt(2), Volt(3), Volt(4), Volt(5), Volt(6),
    Bar(IDC_MEASURE, 2),
    Bar(IDC_RELOAD, 48),
    Bar(IDC_DISPLAYMODE, 94),
    Value(IDC_CPU, 26, 12, 24),
    Value(IDC_SYS, 26, 36, 24),
    Value(IDC_FAN1, 26, 60, 24),
    Value(IDC_FAN2, 26, 72, 24),
    Value(IDC_FAN3, 26, 84, 24),
    Value(IDC_VID, 96, 12, 26),
    Value(IDC_VTT, 96, 24, 26),
    Value(IDC_P33V, 96, 36, 26),
    Value(IDC_P5V, 96, 48, 26),
    Value(IDC_M5V, 96, 60, 26),
    Value(IDC_P12V, 96, 72, 26),
    Value(IDC_M12V, 96, 84, 26),
    Label(win::TrNoop("PWR"), 6, 26, 14, 8),
    Label(win::TrNoop("℃"), 52, 26, 8, 8, TextAlign::Center),
    Value(IDC_PWR, 26, 24, 24),
};

// The OK button is the only tab stop here. The version label carries IDC_VERSION because
// AboutBox::OnInitDialog replaces its text through that id; with -1 the placeholder could not be
// addressed.
constexpr std::array kAboutControls{
    ControlTemplate{ControlKind::Icon, -1, "", 5, 5, 20, 20, TextAlign::Left, 0, IDR_MAINFRAME},
    Label(win::TrNoop("VANTRELL for Windows"), 35, 8, 124, 13, TextAlign::Center, -1, win::CS_STATICEDGE),
    Label(win::TrNoop("Made by the QUENTOR developers"), 21, 45, 124, 8, TextAlign::Center),
    ControlTemplate{ControlKind::DefPushButton, win::IDOK, win::TrNoop("OK"), 68, 61, 32, 14,
                    TextAlign::Center, win::CS_TABSTOP, 0},
    Label("Version 0.00", 54, 25, 58, 8, TextAlign::Center, IDC_VERSION),  // set at run time
};

constexpr char kDialogFont[] = "ＭＳ ゴシック";

// Width and height must enclose the controls listed above: the status bars end at y = 106 in a
// height of 107. Only the status window has WS_VISIBLE in its template.
const std::array kDialogs{
    win::DialogTemplate{IDD_STATUS, "VANTRELL", 0, 0, 138, 107, kDialogFont, 9,
                        win::WS_POPUP | win::WS_VISIBLE | win::WS_CAPTION | win::WS_SYSMENU |
                            win::WS_MINIMIZEBOX | win::DS_SETFONT,
                        win::WS_EX_APPWINDOW, kStatusControls},
    win::DialogTemplate{IDD_ABOUTBOX, win::TrNoop("バージョン情報"), 0, 0, 167, 82, kDialogFont, 9,
                        win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME |
                            win::DS_SETFONT,
                        win::WS_EX_CLIENTEDGE, kAboutControls},
};

constexpr std::array kStrings{
    win::StringResource{IDS_ABOUTBOX, win::TrNoop("ﾊﾞｰｼﾞｮﾝ情報(&A)")},
};

// Id 0 with a null text stands for a dividing line. It is used twice below, which splits the popup
// into groups of six, four and one item.
constexpr win::MenuItemTemplate kSeparator{0, nullptr};
constexpr std::array kTrayPopup{
    win::MenuItemTemplate{ID_PAUSE, win::TrNoop("モニタの一時停止")},
    win::MenuItemTemplate{ID_HIGHMONITOR, win::TrNoop("高精度モニタ")},
    win::MenuItemTemplate{ID_TOPMOST, win::TrNoop("常に手前に表示")},
    win::MenuItemTemplate{ID_WARNDIALOG, win::TrNoop("警告画面を表示")},
    win::MenuItemTemplate{ID_HIDEWINDOW, win::TrNoop("ウィンドウを隠す")},
    win::MenuItemTemplate{ID_SAVEONEXIT, win::TrNoop("終了時に設定保存")},
    kSeparator,
    win::MenuItemTemplate{ID_MEASURENOW, win::TrNoop("即時計測を行う")},
    win::MenuItemTemplate{ID_RELOAD, win::TrNoop("新しい設定を反映")},
    win::MenuItemTemplate{ID_SAVENOW, win::TrNoop("現在の設定を保存")},
    win::MenuItemTemplate{ID_ABOUT, win::TrNoop("バージョン情報")},
    kSeparator,
    win::MenuItemTemplate{ID_EXIT, win::TrNoop("プログラムの終了")},
};

const std::array kMenus{
    win::MenuTemplate{IDR_TRAYMENU, kTrayPopup},
};

// Taking the array by reference lets the compiler deduce N, so the line count always fits the XPM
// data. Passed as a plain pointer, the array would lose its length.
template <std::size_t N>
constexpr win::IconPicture Picture(int id, const char* const (&xpm)[N]) {
  return {id, xpm, static_cast<int>(N)};
}

// Pairs each resource id with its picture. The XPM files are included inside the unnamed
// namespace, so their arrays are private to this source file.
const std::array kIcons{
    Picture(IDR_MAINFRAME, app_128_xpm), Picture(IDI_HEAT0, fan_136_xpm),
    Picture(IDI_HEAT1, fan_137_xpm),     Picture(IDI_HEAT2, fan_138_xpm),
    Picture(IDI_HEAT3, fan_139_xpm),     Picture(IDI_STOPPED, stopped_140_xpm),
    Picture(IDI_NETWORK, network_141_xpm),
};

// Defined after the tables it refers to, because objects in one source file are initialised from
// top to bottom.
const win::ResourceModule kModule{"QUENTOR", kDialogs, kStrings, kMenus, kIcons};

}  // namespace

// The handle is the address of a constant with static storage, so it stays valid until the program
// ends and nobody has to release it.
win::HINSTANCE QuentorResources() { return &kModule; }
