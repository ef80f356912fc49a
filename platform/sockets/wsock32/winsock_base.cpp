// The parts of the Windows Sockets stand-in that need no kernel call: start-up
// and clean-up, the last error, descriptor sets, byte order and address text.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/sockets/winsock.h"
#include "platform/sockets/wsock32/wsock_state.h"

namespace win {
namespace {

// Successful WSAStartup calls not yet undone by WSACleanup, shared by all threads, whereas the
// last error is kept per thread.
std::atomic<int> g_startups{0};
thread_local int t_lastError = 0;

constexpr u_short kVersion11 = MAKEWORD(1, 1);

void CopyText(char* to, std::size_t size, const char* text) {
  std::snprintf(to, size, "%s", text);
}

}  // namespace

namespace wsock {

// Sets the error itself on failure, so a caller just returns its own failure value.
bool RequireStarted() {
  if (g_startups.load(std::memory_order_acquire) > 0) return true;
  t_lastError = WSANOTINITIALISED;
  return false;
}

int Fail(int wsaError) {
  t_lastError = wsaError;
  return SOCKET_ERROR;
}

}  // namespace wsock

int WSAStartup(u_short versionRequested, WSADATA* data) {
  if (data == nullptr) return WSAEFAULT;
  // The low byte is the major version: 0x0101 asks for 1.1, 0x0001 for 1.0, which is refused, and
  // 0x0002 for 2.0, which passes. Errors here are returned directly and leave the last error
  // alone.
  const unsigned major = versionRequested & 0xFFu;
  const unsigned minor = (versionRequested >> 8) & 0xFFu;
  if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
  std::memset(data, 0, sizeof *data);
  data->wVersion = kVersion11;
  data->wHighVersion = kVersion11;
  CopyText(data->szDescription, sizeof data->szDescription,
           "QUENTOR Windows Sockets 1.1 over POSIX sockets");
  CopyText(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
  data->iMaxSockets = 32767;
  data->iMaxUdpDg = 65467;  // the largest IPv4 UDP payload
  data->lpVendorInfo = nullptr;
  g_startups.fetch_add(1, std::memory_order_acq_rel);
  return 0;
}

int WSACleanup() {
  int count = g_startups.load(std::memory_order_acquire);
  while (count > 0) {
    // A failed exchange reloads count. When two threads race for the last start-up, one returns 0
    // and the other sees 0 and leaves the loop, so the counter cannot go negative.
    if (g_startups.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) return 0;
  }
  return wsock::Fail(WSANOTINITIALISED);
}

int WSAGetLastError() { return t_lastError; }
void WSASetLastError(int error) { t_lastError = error; }

int __WSAFDIsSet(SOCKET s, fd_set* set) {
  if (set == nullptr) return 0;
  // A count above 64 is cut, so the scan stays inside fd_array.
  const u_int count = set->fd_count < WINSOCK_FD_SETSIZE ? set->fd_count : WINSOCK_FD_SETSIZE;
  for (u_int i = 0; i < count; ++i) {
    if (set->fd_array[i] == s) return 1;
  }
  return 0;
}

u_long htonl(u_long v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap32(v);
#else
  return v;
#endif
}
u_short htons(u_short v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap16(v);
#else
  return v;
#endif
}
// Swapping bytes is its own inverse, so one function serves both directions.
u_long ntohl(u_long v) { return htonl(v); }
u_short ntohs(u_short v) { return htons(v); }

char* inet_ntoa(in_addr in) {
  thread_local char text[16];
  unsigned char b[4];
  std::memcpy(b, &in.s_addr, 4);  // network order: the first octet first
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

}  // namespace win
