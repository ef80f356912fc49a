// What the monitoring engine needs of the status window: writing a value field
// and the message routine. StatusWindow implements it; tests may use a fake.
#pragma once

#include <string>

#include "monitor/message_kind.h"

class MonitorView {
 public:
  // Shows text in the value field controlId (1001 to 1016). Window thread.
  virtual void ShowValue(int controlId, const std::string& text) = 0;
  // The message routine: returns IDOK (1), IDCANCEL (2) or 0 when no box could
  // be shown; a dropped warning returns 2.
  virtual int ShowMessage(const std::string& text, MessageKind kind) = 0;

 protected:
  ~MonitorView() = default;
};
