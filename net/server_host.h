// ServerHost: what the UDP status server needs of the monitor. The status
// window implements it (ui/status_window_network.cpp); the tests use fakes.
//
// Every call comes from the server thread, while the window thread goes on.
#pragma once

#include <string>

#include "net/dispatch.h"
#include "net/lm_wire.h"

class ServerHost {
 public:
  virtual ~ServerHost() = default;

  // A copy of NetworkData, taken whole: never a half-refreshed snapshot.
  virtual LMDATA NetworkData() = 0;
  // The values that LMSTATUS reports, read now.
  virtual MonitorState State() = 0;
  // Codes 2 and 3: resume (paused = false) or pause the measurement unless it
  // already is so, as one step against the window thread's TogglePause.
  // 1 when done or nothing was to do, 0 when the switch failed (the host has
  // shown its own message then).
  virtual int SetPaused(bool paused) = 0;
  // Codes 4 and 5: HighMonitor to 0 (idle priority class) or 1 (high) with
  // SetMonitorPriority, unless already so, as one step against the other
  // callers. A refused priority change is the host's to report.
  virtual void SetHighMonitor(bool high) = 0;
  // An error through the one message routine (kind: error). May block until
  // the box is closed; the server answers nothing meanwhile.
  virtual void ShowError(const std::string& text) = 0;
  // Asks the monitor to end with its normal shutdown (posts WM_CLOSE).
  virtual void RequestExit() = 0;
  // The socket is bound and requests are taken from now on; port is the
  // bound one (the kernel's choice when port 0 was asked for).
  virtual void Listening(unsigned short port) { (void)port; }
};
