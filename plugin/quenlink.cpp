#include "plugin/quenlink.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/system/number_text.h"
#include "plugin/ws32_calls.h"

namespace {

// What this object's Create() took, kept in the SOCKLIB's reserved area so
// that the object's layout stays as it is. The record names its owner: a copy
// made by assignment carries the bytes but owns nothing.
struct Holdings {
  char tag[8];
  const void* owner;
  unsigned char load;
  unsigned char startup;
  // The receive time-out last given to the socket (SO_RCVTIMEO), so that a
  // run of commands with one time-out sets it once. A new socket starts
  // without a limit; timeoutSocket 0: not known.
  win::SOCKET timeoutSocket;
  unsigned int timeoutMs;
  // 1 after a command that ended without its reply (which may still come).
  unsigned char unanswered;
};
constexpr char kTag[8] = "QLHOLD";
static_assert(sizeof(Holdings) <= sizeof(SOCKLIB::m_Area));

Holdings ReadHoldings(const SOCKLIB& lib, const void* self) {
  Holdings h;
  std::memcpy(&h, lib.m_Area, sizeof h);
  if (std::memcmp(h.tag, kTag, sizeof kTag) != 0 || h.owner != self) {
    std::memset(&h, 0, sizeof h);
  }
  return h;
}

// Gives the socket the receive time-out ms (0: no limit) unless it has it
// already; false when the socket library refuses it.
bool ApplyReceiveTimeout(SOCKLIB& lib, const void* self, win::SOCKET s, unsigned int ms) {
  Holdings h = ReadHoldings(lib, self);
  const bool owned = h.load != 0;
  if (owned && h.timeoutSocket == s && h.timeoutMs == ms) return true;
  const std::uint32_t value = ms;  // a DWORD of milliseconds
  if (ws32::setsockopt(s, win::SOL_SOCKET, win::SO_RCVTIMEO, reinterpret_cast<const char*>(&value),
                       static_cast<int>(sizeof value)) != 0) {
    return false;
  }
  if (owned) {
    h.timeoutSocket = s;
    h.timeoutMs = ms;
    std::memcpy(lib.m_Area, &h, sizeof h);
  }
  return true;
}

void WriteHoldings(SOCKLIB& lib, const void* self, bool load, bool startup) {
  Holdings h;
  std::memset(&h, 0, sizeof h);
  if (load || startup) {
    std::memcpy(h.tag, kTag, sizeof kTag);
    h.owner = self;
    h.load = load ? 1 : 0;
    h.startup = startup ? 1 : 0;
  }
  std::memcpy(lib.m_Area, &h, sizeof h);
}

bool IsNumeric(const std::string& text) {
  for (char c : text) {
    if ((c < '0' || c > '9') && c != '.') return false;
  }
  return true;
}


// Room for the longest record and one byte more, so that a datagram longer
// than the record asked for is read (and recognised) rather than lost.
constexpr int kReplyRoom = static_cast<int>(sizeof(LMDATA)) + 1;

// Datagrams already waiting when a request goes out are late replies to
// earlier requests that timed out (or a stranger's): read and dropped, so
// that none is taken for the answer to this request. Bounded, so that a
// flood of datagrams cannot hold the caller.
void DiscardWaiting(UDPCSock& sock) {
  for (int i = 0; i < 64; ++i) {
    win::fd_set readable;
    win::FdZero(readable);
    win::FdSet(sock.m_Socket, readable);
    const win::timeval now{0, 0};
    if (ws32::select(0, &readable, nullptr, nullptr, &now) <= 0 ||
        !ws32::FDIsSet(sock.m_Socket, &readable)) {
      return;
    }
    char junk[kReplyRoom];
    sock.Receive(junk, kReplyRoom);
  }
}

// Whether the object's last command ended without its reply, so that the
// reply may still come; always true for an object that owns no record (a
// copy made by assignment).
bool MayHaveLateReply(const SOCKLIB& lib, const void* self) {
  const Holdings h = ReadHoldings(lib, self);
  return h.load == 0 || h.unanswered != 0;
}

void NoteAnswered(SOCKLIB& lib, const void* self, bool answered) {
  Holdings h = ReadHoldings(lib, self);
  if (h.load == 0 || h.unanswered == (answered ? 0 : 1)) return;
  h.unanswered = answered ? 0 : 1;
  std::memcpy(lib.m_Area, &h, sizeof h);
}

// The request and its answer: the first datagram from the monitor's address
// and port of exactly the record's size within the time-out. A datagram from
// anyone else, or of another length (a late reply to an earlier request of
// the other kind), is dropped and the wait goes on for the rest of the time.
//
// The reply is read by a receive that itself waits, up to the time-out (the
// socket's receive time-out, in the seconds and microseconds of SetTimeout;
// 0 no limit): two calls per command, the request and the read, where a wait
// before the read would make three. Where the socket library refuses the
// receive time-out the command waits first and then reads.
int Ask(SOCKLIB& lib, const void* self, UDPCSock& sock, char code, void* record, int size, unsigned int timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
  unsigned int limit = timeout;
  sock.SetTimeout(timeout);
  bool readWaits = ApplyReceiveTimeout(lib, self, sock.m_Socket, limit);
  sock.Send(&code, 1);  // a failed send shows as a time-out
  for (;;) {
    if (!readWaits && sock.Wait() != UDPCSock::kWaitReadable) return 0;
    char reply[kReplyRoom];
    const int n = sock.Receive(reply, kReplyRoom);
    if (n == UDPCSock::kForeign || (n > 0 && n != size)) {
      if (timeout == 0) continue;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return 0;
      limit = static_cast<unsigned int>(left);
      sock.SetTimeout(limit);
      if (readWaits) readWaits = ApplyReceiveTimeout(lib, self, sock.m_Socket, limit);
      continue;
    }
    if (n < 0) return 0;
    std::memcpy(record, reply, static_cast<std::size_t>(n));
    return 1;
  }
}

// One exchange. Late replies can only be waiting after a command that ended
// without its own: only then are waiting datagrams read and dropped first,
// which costs a wait of its own.
int Exchange(SOCKLIB& lib, const void* self, UDPCSock& sock, char code, void* record, int size,
             unsigned int timeout) {
  if (WS32LIB_IsLoadDLL() == 0 || sock.m_Socket == 0) return 0;
  if (MayHaveLateReply(lib, self)) DiscardWaiting(sock);
  const int answered = Ask(lib, self, sock, code, record, size, timeout);
  NoteAnswered(lib, self, answered != 0);
  return answered;
}

}  // namespace

QUENLINK::QUENLINK() {}

QUENLINK::~QUENLINK() {}

QUENLINK& QUENLINK::operator=(const QUENLINK& other) {
  m_SockLib = other.m_SockLib;
  m_Sock = other.m_Sock;
  return *this;
}

int QUENLINK::Create(const char* host) {
  if (ReadHoldings(m_SockLib, this).load != 0) Destroy();  // a second Create without Destroy
  if (host == nullptr) return 0;
  std::string name;
  unsigned short port = LM_PORT;
  if (!win::SplitHostPort(host, LM_PORT, name, port)) return 0;

  if (WS32LIB_LoadDLL() != 0) return 0;
  WriteHoldings(m_SockLib, this, true, false);
  if (m_SockLib.Startup() != 0) return 0;
  WriteHoldings(m_SockLib, this, true, true);

  int opened;
  if (IsNumeric(name)) {
    // No name lookup for a dotted-decimal text; one that the conversion
    // rejects (the empty text included) is no address.
    const win::u_long address = ws32::inet_addr(name.c_str());
    if (address == win::INADDR_NONE) return 0;
    opened = m_Sock.OpenByAddress(address, port);
  } else {
    opened = m_Sock.OpenByName(name.c_str(), port);
  }
  return opened == UDPCSock::kOk ? 1 : 0;
}

void QUENLINK::Destroy() {
  const Holdings h = ReadHoldings(m_SockLib, this);
  if (h.load == 0) return;
  m_Sock.Close();
  // A host that gave back the library's last load itself has left the table
  // pointing into an unloaded library: nothing may be called through it.
  if (h.startup != 0 && WS32LIB_IsLoadDLL() != 0) m_SockLib.Cleanup();
  WriteHoldings(m_SockLib, this, false, false);
  WS32LIB_UnloadDLL();
}

int QUENLINK::Test(LMSTATUS& status, unsigned int timeout) {
  return Command(static_cast<char>(LmCommand::Test), status, timeout);
}
int QUENLINK::Get(LMDATA& data, unsigned int timeout) {
  return Command(static_cast<char>(LmCommand::Get), data, timeout);
}
int QUENLINK::Start(LMSTATUS& status, unsigned int timeout) {
  return Command(static_cast<char>(LmCommand::Start), status, timeout);
}
int QUENLINK::Stop(LMSTATUS& status, unsigned int timeout) {
  return Command(static_cast<char>(LmCommand::Stop), status, timeout);
}
int QUENLINK::Low(LMSTATUS& status, unsigned int timeout) {
  return Command(static_cast<char>(LmCommand::Low), status, timeout);
}
int QUENLINK::High(LMSTATUS& status, unsigned int timeout) {
  return Command(static_cast<char>(LmCommand::High), status, timeout);
}

int QUENLINK::Command(char code, LMDATA& data, unsigned int timeout) {
  return Exchange(m_SockLib, this, m_Sock, code, &data, static_cast<int>(sizeof data), timeout);
}
int QUENLINK::Command(char code, LMSTATUS& status, unsigned int timeout) {
  return Exchange(m_SockLib, this, m_Sock, code, &status, static_cast<int>(sizeof status), timeout);
}
