#include "ui/show_message.h"

#include "monitor/message_texts.h"
#include "platform/system/translate.h"
#include "ui/status_window.h"

MessageStyle MessageStyleFor(MessageKind kind) {
  switch (kind) {
    case MessageKind::Information:
      return {win::Tr(kInformationTitle), win::MB_OK | win::MB_ICONINFORMATION, nullptr};
    case MessageKind::Error:
      return {win::Tr(kErrorTitle), win::MB_OK | win::MB_ICONHAND, nullptr};
    case MessageKind::Warning:
      return {win::Tr(kWarningTitle), win::MB_OK | win::MB_ICONEXCLAMATION, nullptr};
    case MessageKind::ExitQuestion:
      return {win::Tr(kExitTitle), win::MB_OKCANCEL | win::MB_ICONQUESTION, nullptr};
  }
  return {win::Tr(kErrorTitle), win::MB_OK | win::MB_ICONHAND, win::Tr(msg::kInternalError)};
}

int StatusWindow::ShowMessage(const std::string& text, MessageKind kind) {
  // Bringing the window forward is a window-thread operation; from the server
  // thread the box still opens, owned by the status window.
  if (GetSafeHwnd() != nullptr && win::GetBackend().IsWindowThread()) {
    GetSafeHwnd()->SetForeground();
    GetSafeHwnd()->SetFocus();
  }
  const MessageStyle style = MessageStyleFor(kind);
  const std::string& shown = style.replacement != nullptr ? std::string(style.replacement) : text;

  if (kind != MessageKind::Warning) return MessageBox(shown, style.title, style.type);

  // One warning box at a time: the monitor keeps measuring, and may keep
  // warning, behind an open box.
  if (warningBox_.exchange(1) == 1) return win::IDCANCEL;
  const int result = MessageBox(shown, style.title, style.type);
  warningBox_ = 0;
  return result;
}
