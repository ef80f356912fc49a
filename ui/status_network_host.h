// The UDP status server's view of the status window (net/server_host.h).
// Every call comes from the server thread.
#pragma once

#include <string>

#include "net/server_host.h"

class StatusWindow;

class StatusNetworkHost : public ServerHost {
 public:
  explicit StatusNetworkHost(StatusWindow& window) : window_(window) {}

  LMDATA NetworkData() override;
  MonitorState State() override;
  int SetPaused(bool paused) override;
  void SetHighMonitor(bool high) override;
  void ShowError(const std::string& text) override;
  void RequestExit() override;
  void Listening(unsigned short port) override;

 private:
  StatusWindow& window_;
  std::string lastError_;  // the failure shown last, which an exit request follows
};
