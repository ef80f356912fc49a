// Kinds of the one message routine (StatusWindow::ShowMessage). The kind alone
// fixes the title, icon and buttons of the box; codes 4 to 255 are shown as an
// internal error.
#pragma once

enum class MessageKind : unsigned char {
  Information = 0,
  Error = 1,
  Warning = 2,       // at most one open warning box; further ones are dropped
  ExitQuestion = 3,  // OK and Cancel
};
