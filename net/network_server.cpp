/*
 * Starts and ends the thread that runs the status server. Each start makes a new ServerControl,
 * which the thread uses through a plain pointer, so the thread must be joined before that object
 * is replaced or destroyed.
 */
#include "net/network_server.h"

#include <utility>

#include "net/server_messages.h"
#include "net/server_thread.h"

NetworkServer::NetworkServer(ServerHost& host, unsigned short port, AccessPolicy access)
    : host_(host), port_(port), access_(std::move(access)) {}

NetworkServer::~NetworkServer() { Stop(); }

bool NetworkServer::Start() {
  if (thread_ != nullptr) return true;
  ServerHost* host = &host_;
  control_ = std::make_unique<ServerControl>();
  const ServerOptions options{port_, access_, control_.get()};
  thread_ = win::Thread::Create([host, options] { RunStatusServer(*host, options); });
  if (thread_ == nullptr) {
    host_.ShowError(kMsgThreadCreateFailed);
    host_.RequestExit();
    return false;
  }
  threadId_ = thread_->Id();
  // A thread that has already ended (a bind failure is quick) has no
  // priority to set; that is no refusal.
  if (!thread_->SetPriority(win::THREAD_PRIORITY_LOWEST) && !thread_->Finished()) {
    host_.ShowError(kMsgPriorityFailed);
  }
  return true;
}

void NetworkServer::Stop() {
  if (thread_ == nullptr) return;
  // This wakes a blocked receive; without it, Join could wait until the next datagram arrives.
  control_->RequestStop();
  thread_->RequestStop();
  thread_->Join();
  // control_ stays, so Counts and BoundPort still answer for the ended run.
  thread_.reset();
  threadId_ = 0;
}
