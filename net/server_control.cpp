/*
 * Carries a stop request to a server thread that may be blocked in a receive, and gathers its
 * counts. The mutex covers the socket pointer, so RequestStop cannot use a socket that Detach has
 * already withdrawn.
 */
#include "net/server_control.h"

#include "net/udp_server_socket.h"

void ServerControl::RequestStop() {
  std::lock_guard<std::mutex> hold(lock_);
  // Set before the wake, so that the server finds the flag when its receive returns.
  stop_.store(true, std::memory_order_release);
  if (socket_ != nullptr) socket_->StopReceiving();
}

void ServerControl::Attach(UdpServerSocket& socket) {
  std::lock_guard<std::mutex> hold(lock_);
  socket_ = &socket;
  boundPort_.store(socket.LocalPort(), std::memory_order_release);
  // A stop asked before the socket existed still ends its first receive.
  if (stop_.load(std::memory_order_acquire)) socket.StopReceiving();
}

void ServerControl::Detach() {
  std::lock_guard<std::mutex> hold(lock_);
  socket_ = nullptr;
}

void ServerControl::CountReplies(unsigned sent, unsigned failed) {
  answered_.fetch_add(sent, std::memory_order_relaxed);
  if (failed != 0) unsent_.fetch_add(failed, std::memory_order_relaxed);
}

// Four separate loads: while the server runs, the counts may stem from slightly different moments.
ServerControl::Counts ServerControl::Read() const {
  Counts c;
  c.received = received_.load(std::memory_order_relaxed);
  c.answered = answered_.load(std::memory_order_relaxed);
  c.unsent = unsent_.load(std::memory_order_relaxed);
  c.refused = refused_.load(std::memory_order_relaxed);
  return c;
}
