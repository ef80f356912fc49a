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

// A queue that never empties must not hide a stop: the wait, which sees the
// wake descriptor, runs at least once per this many reads.
constexpr int kReadsBetweenWakeChecks = 64;

// Dispatches one request and sends its reply, if it has one and the gate
// admits its sender.
void Answer(ServerHost& host, UdpServerSocket& socket, RequestGate& gate, const unsigned char* request,
            std::size_t size) {
  const DispatchPlan plan = PlanRequest(request, size, host.State());
  if (plan.reply == ReplyKind::None) return;
  if (!gate.Admit(static_cast<signed char>(request[0]), win::ntohl(socket.PeerAddress().sin_addr.s_addr))) {
    return;
  }
  const bool failed = Perform(host, plan.action);
  unsigned char reply[sizeof(LMDATA)];
  // Code 1 takes the snapshot only; the others read the state after the action.
  const LMDATA data = plan.reply == ReplyKind::Data ? host.NetworkData() : LMDATA{};
  const MonitorState after = plan.reply == ReplyKind::Status ? host.State() : MonitorState{};
  const std::size_t length = BuildReply(plan, failed, after, data, reply);
  // A reply that cannot be sent is not retried: the client's wait runs out.
  socket.Send(socket.Handle(), reinterpret_cast<const char*>(reply), static_cast<int>(length));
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
  // Non-blocking, the loop reads until the queue is empty and waits only
  // then: under load a request costs its read and its reply, as in a server
  // that blocks in its read, and the wait still watches the wake descriptor.
  // A socket that stays blocking waits before every read.
  const bool draining = socket.SetNonBlocking() == 0;

  bool waitFailed = false;
  bool mustWait = true;
  int readsSinceWait = 0;
  for (;;) {
    if (mustWait || readsSinceWait == kReadsBetweenWakeChecks) {
      const int ready = socket.Wait();
      if (ready == UdpServerSocket::kWoken) break;
      if (ready == UdpServerSocket::kWaitFailed) {
        waitFailed = true;
        break;
      }
      readsSinceWait = 0;
      if (ready < 0) continue;
    }
    // One byte of room: a longer datagram fails the read and is dropped.
    char request[1];
    const int n = socket.Receive(socket.Handle(), request, sizeof request);
    mustWait = !draining || n == UdpServerSocket::kNothingWaiting;
    if (n == UdpServerSocket::kNothingWaiting) continue;
    ++readsSinceWait;
    if (n < 0) continue;
    Answer(host, socket, gate, reinterpret_cast<const unsigned char*>(request), static_cast<std::size_t>(n));
  }
  socket.Close();
  library.Cleanup();
  if (waitFailed) Report(host, kMsgSelectFailed, false);
}
