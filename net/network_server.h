// NetworkServer: the UDP status server's thread, started by
// StatusWindow::StartNetwork and stopped by StopNetwork (the network icon is
// the window's own).
#pragma once

#include <memory>

#include "net/access_policy.h"
#include "net/lm_wire.h"
#include "net/server_control.h"
#include "net/server_host.h"
#include "platform/sync/thread.h"

class NetworkServer {
 public:
  // port: --udp-port of quentor, LM_PORT by default; access: the
  // NetworkBind/Allow/Control/Rate policy, open by default.
  explicit NetworkServer(ServerHost& host, unsigned short port = LM_PORT, AccessPolicy access = {});
  // Stop().
  ~NetworkServer();
  NetworkServer(const NetworkServer&) = delete;
  NetworkServer& operator=(const NetworkServer&) = delete;

  // Starts the server thread at THREAD_PRIORITY_LOWEST; does nothing while a
  // thread is held. When the thread cannot be created: the error
  // "スレッドの生成に失敗しました。", an exit request, and false. When the
  // priority is refused: the error "プロセスの優先順位を変更できませんでした。"
  // and the service runs on at the priority it has (true).
  bool Start();
  // Ends the thread at once, whatever it is doing, and waits for its end. It
  // shows nothing and sends nothing. Also after the thread ended on its own.
  void Stop();

  bool Started() const { return thread_ != nullptr; }
  win::DWORD ThreadId() const { return threadId_; }
  unsigned short Port() const { return port_; }
  // The port the thread's socket is bound to once it is (the kernel's choice
  // for port 0, which tests use); 0 before.
  unsigned short BoundPort() const { return control_ ? control_->BoundPort() : 0; }
  // What the server has read and answered so far (for benchmarks and tests).
  ServerControl::Counts Counts() const { return control_ ? control_->Read() : ServerControl::Counts{}; }

 private:
  ServerHost& host_;
  unsigned short port_;
  AccessPolicy access_;
  // One per run of the thread: a stop is final for the run it ends.
  std::unique_ptr<ServerControl> control_;
  std::unique_ptr<win::Thread> thread_;
  win::DWORD threadId_ = 0;
};
