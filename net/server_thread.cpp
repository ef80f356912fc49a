#include "net/server_thread.h"

#include "net/dispatch.h"
#include "net/server_messages.h"
#include "net/udp_server_socket.h"
#include "platform/sync/thread.h"

namespace {

bool StopAsked() {
  const win::Thread* self = win::Thread::Current();
  return self != nullptr && self->StopRequested();
}

// Shows a failure unless the owner is stopping the service.
void Report(ServerHost& host, const char* message, bool requestExit) {
  if (StopAsked()) return;
  host.ShowError(message);
  if (requestExit && !StopAsked()) host.RequestExit();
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

}  // namespace

void RunStatusServer(ServerHost& host, const ServerOptions& options) {
  int wakeFd = options.wakeFd;
  if (wakeFd < 0) {
    const win::Thread* self = win::Thread::Current();
    if (self != nullptr) wakeFd = self->StopFd();
  }

  SOCKLIB library;
  if (library.Startup() != 0) {
    Report(host, kMsgSocketInitFailed, true);
    return;
  }
  UdpServerSocket socket;
  if (socket.Open(options.port, options.access.bindAddress) != 0) {
    socket.Close();
    library.Cleanup();
    Report(host, kMsgBindFailed, true);
    return;
  }
  socket.SetTimeout(0);
  socket.SetWakeDescriptor(wakeFd);
  RequestGate gate(options.access);

  bool waitFailed = false;
  for (;;) {
    const int ready = socket.Wait();
    if (ready == UdpServerSocket::kWoken) break;
    if (ready == UdpServerSocket::kWaitFailed) {
      waitFailed = true;
      break;
    }
    if (ready < 0) continue;
    const win::SOCKET s = static_cast<win::SOCKET>(ready);
    // One byte of room: a longer datagram fails the read and is dropped.
    char request[1];
    const int n = socket.Receive(s, request, sizeof request);
    if (n < 0) continue;
    const DispatchPlan plan =
        PlanRequest(reinterpret_cast<const unsigned char*>(request), static_cast<std::size_t>(n), host.State());
    if (plan.reply == ReplyKind::None) continue;
    if (!gate.Admit(static_cast<signed char>(request[0]), win::ntohl(socket.PeerAddress().sin_addr.s_addr))) {
      continue;
    }
    const bool failed = Perform(host, plan.action);
    unsigned char reply[sizeof(LMDATA)];
    // Code 1 takes the snapshot only; the others read the state after the action.
    const LMDATA data = plan.reply == ReplyKind::Data ? host.NetworkData() : LMDATA{};
    const MonitorState after = plan.reply == ReplyKind::Status ? host.State() : MonitorState{};
    const std::size_t size = BuildReply(plan, failed, after, data, reply);
    // A reply that cannot be sent is not retried: the client's wait runs out.
    socket.Send(s, reinterpret_cast<const char*>(reply), static_cast<int>(size));
  }
  socket.Close();
  library.Cleanup();
  if (waitFailed) Report(host, kMsgSelectFailed, false);
}
