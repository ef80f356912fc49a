// The messages of the UDP status server (shown as errors).
#pragma once

constexpr char kMsgThreadCreateFailed[] = "スレッドの生成に失敗しました。";
constexpr char kMsgPriorityFailed[] = "プロセスの優先順位を変更できませんでした。";
constexpr char kMsgSocketInitFailed[] = "ソケットの初期化に失敗しました。";
constexpr char kMsgBindFailed[] = "ソケット関数 bind() に失敗しました。";
constexpr char kMsgSelectFailed[] = "ソケット関数 select() に失敗しました。";
// A malformed NetworkBind/Allow/Control/Rate: the server is not started
// (the box lists each key with its value and what is wrong).
constexpr char kMsgAccessSettingsInvalid[] = "ネットワーク設定に誤りがあるため、ステータスサーバーを開始しません。";
