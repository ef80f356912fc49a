// The kinds of the message routine (StatusWindow::ShowMessage) and what each
// shows: title, message-box type, and the text that replaces the caller's for
// a kind the routine does not know.
#pragma once

#include "monitor/message_kind.h"
#include "platform/win_types.h"

struct MessageStyle {
  const char* title;
  win::UINT type;            // the box's type word, no other flag
  const char* replacement;   // nullptr: the caller's text is shown
};

// Codes 0 to 3 as their kinds; 4 to 255 as the internal error.
MessageStyle MessageStyleFor(MessageKind kind);

// Titles of the kinds.
inline constexpr const char kInformationTitle[] = "インフォメーション情報";
inline constexpr const char kErrorTitle[] = "エラー情報";
inline constexpr const char kWarningTitle[] = "ワーニング情報";
inline constexpr const char kExitTitle[] = "終了の確認";
