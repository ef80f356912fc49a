#include "net/server_thread.h"

#include <algorithm>
#include <memory>

#include "net/dispatch.h"
#include "net/server_messages.h"
#include "net/udp_server_socket.h"
#include "platform/sync/thread.h"

namespace {

bool StopAsked(const ServerControl& control) {
  if (control.StopRequested()) return true;
  const win::Thread* self = win::Thread::Current();
  return self != nullptr && self->StopRequested();
}

// Shows a failure unless the owner is stopping the service.
void Report(ServerHost& host, const ServerControl& control, const char* message, bool requestExit) {
  if (StopAsked(control)) return;
  host.ShowError(message);
  if (requestExit && !StopAsked(control)) host.RequestExit();
}

// Performs the planned action; true when a pause or resume could not switch.
bool Perform(ServerHost& host, ServerAction action) {
  switch (action) {
    case ServerAction::Resume: return host.SetPaused(false) == 0;
    case ServerAction::Pause: return host.SetPaused(true) == 0;
    case ServerAction::HighMonitorOff: host.SetHighMonitor(false); return false;
    case ServerAction::HighMonitorOn: host.SetHighMonitor(true); return false;
    case ServerAction::None: return false;
  }
  return false;
}

// Requests read in one receive, and their replies, sent in one call.
constexpr int kBatch = 32;
static_assert(kBatch <= win::kMaxDatagramBatch);

struct Batch {
  Batch() {
    for (int i = 0; i < kBatch; ++i) {
      // One byte of room: a longer datagram fails its read and is dropped.
      requests[i].buf = requestBytes[i];
      requests[i].len = 1;
      replies[i].buf = reinterpret_cast<char*>(replyBytes[i]);
    }
  }
  win::DatagramEntry requests[kBatch];
  char requestBytes[kBatch][1];
  win::DatagramEntry replies[kBatch];
  unsigned char replyBytes[kBatch][sizeof(LMDATA)];
  int pending = 0;
};

void Flush(UdpServerSocket& socket, Batch& batch, ServerControl& control) {
  if (batch.pending == 0) return;
  // A reply that cannot be sent is not retried: the client's wait runs out.
  const int sent = std::max(0, socket.SendMany(batch.replies, batch.pending));
  control.CountReplies(static_cast<unsigned>(sent), static_cast<unsigned>(batch.pending - sent));
  batch.pending = 0;
}

// Dispatches one request and queues its reply, if it has one and the gate
// admits its sender. The replies queued so far go out before an action,
// which may hold the thread (a message box of the host).
void Answer(ServerHost& host, UdpServerSocket& socket, RequestGate& gate, ServerControl& control,
            const win::DatagramEntry& request, Batch& batch) {
  if (request.result <= 0) return;  // empty, too long, or no datagram
  const auto* bytes = reinterpret_cast<const unsigned char*>(request.buf);
  const DispatchPlan plan = PlanRequest(bytes, static_cast<std::size_t>(request.result), host.State());
  if (plan.reply == ReplyKind::None) return;
  if (!gate.Admit(static_cast<signed char>(bytes[0]), win::ntohl(request.peer.sin_addr.s_addr))) {
    control.CountRefused();
    return;
  }
  if (plan.action != ServerAction::None) Flush(socket, batch, control);
  const bool failed = Perform(host, plan.action);
  // Code 1 takes the snapshot only; the others read the state after the action.
  const LMDATA data = plan.reply == ReplyKind::Data ? host.NetworkData() : LMDATA{};
  const MonitorState after = plan.reply == ReplyKind::Status ? host.State() : MonitorState{};
  win::DatagramEntry& reply = batch.replies[batch.pending];
  reply.len = static_cast<int>(BuildReply(plan, failed, after, data, batch.replyBytes[batch.pending]));
  // To the request's source, from the address the request came to.
  reply.peer = request.peer;
  reply.local = request.local;
  ++batch.pending;
}

// Errors of a receive that concern one datagram or a passing condition; any
// other means that the socket cannot be read.
bool PassingReceiveError(int error) {
  switch (error) {
    case win::WSAEINTR:
    case win::WSAEWOULDBLOCK:
    case win::WSAEMSGSIZE:
    case win::WSAECONNRESET:
    case win::WSAECONNREFUSED:
    case win::WSAENETUNREACH:
    case win::WSAEHOSTUNREACH:
    case win::WSAENOBUFS:
    case win::WSAETIMEDOUT:
      return true;
    default:
      return false;
  }
}

void Serve(ServerHost& host, const ServerOptions& options, ServerControl& control) {
  SOCKLIB library;
  if (library.Startup() != 0) {
    Report(host, control, kMsgSocketInitFailed, true);
    return;
  }
  UdpServerSocket socket;
  if (socket.Open(options.port, options.access.bindAddress) != 0) {
    socket.Close();
    library.Cleanup();
    Report(host, control, kMsgBindFailed, true);
    return;
  }
  // A burst that arrives while this thread is off its CPU waits in the
  // kernel's queue instead of being dropped there; a refusal keeps the
  // default queue.
  socket.SetReceiveBuffer(kServerReceiveBufferBytes);
  socket.SetTimeout(0);
  control.Attach(socket);
  host.Listening(socket.LocalPort());
  RequestGate gate(options.access);
  // The socket blocks: an idle server sleeps inside its receive, so a request
  // costs that receive and its reply, and under load one receive takes every
  // request already queued and one send answers them all. A stop shuts the
  // receiving side down, which ends the receive.
  auto batch = std::make_unique<Batch>();
  bool failed = false;
  for (;;) {
    const int n = socket.ReceiveMany(batch->requests, kBatch);
    if (StopAsked(control)) break;
    if (n == win::SOCKET_ERROR) {
      if (PassingReceiveError(win::WSAGetLastError())) continue;
      failed = true;
      break;
    }
    control.CountReceived(static_cast<unsigned>(n));
    for (int i = 0; i < n; ++i) Answer(host, socket, gate, control, batch->requests[i], *batch);
    Flush(socket, *batch, control);
  }
  control.Detach();
  socket.Close();
  library.Cleanup();
  if (failed) Report(host, control, kMsgSelectFailed, false);
}

}  // namespace

void RunStatusServer(ServerHost& host, const ServerOptions& options) {
  ServerControl own;
  Serve(host, options, options.control != nullptr ? *options.control : own);
}
