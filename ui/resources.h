// The monitor's resources: dialog templates 102 (status window) and 100
// (version dialog), string 101, menu 144 and the icon pictures 128 and 136 to
// 141, as data tables that the window-system backends read through the module
// handle. Positions and sizes are in dialog units of the template's font.
#pragma once

#include "platform/window/resources.h"
#include "platform/win_types.h"

// Dialog templates.
constexpr int IDD_ABOUTBOX = 100;  // version dialog
constexpr int IDD_STATUS = 102;    // the status window

// String table.
constexpr int IDS_ABOUTBOX = 101;  // text of the extra system-menu item

// Icons (16 x 16).
constexpr int IDR_MAINFRAME = 128;  // application icon
constexpr int IDI_HEAT0 = 136;      // slot 0: yellow badge, black blades
constexpr int IDI_HEAT1 = 137;      // slot 1: dark-red blades
constexpr int IDI_HEAT2 = 138;      // slot 2: blades partly bright red
constexpr int IDI_HEAT3 = 139;      // slot 3: bright-red blades
constexpr int IDI_STOPPED = 140;    // slot 4: crossed out by a red X
constexpr int IDI_NETWORK = 141;    // the network server's icon

// Menu with the one popup of the notification-area icons.
constexpr int IDR_TRAYMENU = 144;

// Controls of template 102 that are not value fields (those are in
// monitor/display_texts.h).
constexpr int IDC_MEASURE = 1013;      // measure now
constexpr int IDC_RELOAD = 1014;       // apply new settings
constexpr int IDC_DISPLAYMODE = 1015;  // cycle the temperature display
// Control of template 100 that shows "Version 1.50".
constexpr int IDC_VERSION = 1016;

// Commands of menu 144, top to bottom.
constexpr win::UINT ID_PAUSE = 32771;         // モニタの一時停止
constexpr win::UINT ID_HIGHMONITOR = 32772;   // 高精度モニタ
constexpr win::UINT ID_TOPMOST = 32773;       // 常に手前に表示
constexpr win::UINT ID_WARNDIALOG = 32774;    // 警告画面を表示
constexpr win::UINT ID_HIDEWINDOW = 32775;    // ウィンドウを隠す
constexpr win::UINT ID_SAVEONEXIT = 32776;    // 終了時に設定保存
constexpr win::UINT ID_MEASURENOW = 32777;    // 即時計測を行う
constexpr win::UINT ID_RELOAD = 32778;        // 新しい設定を反映
constexpr win::UINT ID_SAVENOW = 32779;       // 現在の設定を保存
constexpr win::UINT ID_ABOUT = 32780;         // バージョン情報
constexpr win::UINT ID_EXIT = 32781;          // プログラムの終了
constexpr win::UINT ID_FIRSTCOMMAND = ID_PAUSE;
constexpr win::UINT ID_LASTCOMMAND = ID_EXIT;

// The system-menu command of the version dialog (low four bits are the
// system's).
constexpr win::UINT IDM_ABOUTBOX = 0x0010;

// The program's resource module ("QUENTOR").
win::HINSTANCE QuentorResources();
