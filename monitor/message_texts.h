// The texts of the monitor's messages, in one place (each is shown through
// StatusWindow::ShowMessage with the kind given at its use). UTF-8; every one
// is representable in code page 932 (tests/ui/cp932_texts).
#pragma once

namespace msg {

// Start-up (information unless noted).
inline constexpr const char kReadDocumentation[] = "ドキュメントを良く読んでからご利用下さい。";
inline constexpr const char kWindowInfoReset[] = "ウィンドウ表示に関する情報を初期化しました。";
inline constexpr const char kVersionInfoFailed[] = "バージョン情報の取得に失敗しました。";  // error
inline constexpr const char kDriverNotRunning[] = "補助デバイスドライバが動作していません。";
// The start-up check of the chips (printf formats: the LM78's index port;
// the SMBus base and the LM75's address).
inline constexpr const char kLm78NotAnswering[] = "ポート0x%xのLM78が応答しません。";
inline constexpr const char kLm75NotAnswering[] = "SMBus 0x%xのアドレス0x%xのLM75が応答しません。";
inline constexpr const char kSmbusLockFailed[] = "SMBusのロックを開けませんでした。この温度センサは読み取りません。";

// Threads and priorities (errors).
inline constexpr const char kThreadCreateFailed[] = "スレッドの生成に失敗しました。";
inline constexpr const char kPriorityFailed[] = "プロセスの優先順位を変更できませんでした。";
inline constexpr const char kThreadSuspendFailed[] = "スレッドの停止に失敗しました。";
inline constexpr const char kThreadResumeFailed[] = "スレッドの復帰に失敗しました。";

// Measurement (error).
inline constexpr const char kHistoryOpenFailed[] = "履歴ファイルのオープンに失敗しました。";

// Warnings: the header and one line per condition bit, in bit order.
inline constexpr const char kWarningHeader[] = "次の問題を検出しました。\n\n";
inline constexpr const char* const kWarningLines[6] = {
    "・CPU温度が高温になっています。\n", "・PWR温度が高温になっています。\n",
    "・SYS温度が高温になっています。\n", "・Fan1が停止しています。\n",
    "・Fan2が停止しています。\n",        "・Fan3が停止しています。\n",
};

// Exit question.
inline constexpr const char kExitQuestion[] = "プログラムを終了しますか？";

// What the message routine shows for a kind it does not know.
inline constexpr const char kInternalError[] = "内部エラーが発生しました。";

}  // namespace msg
