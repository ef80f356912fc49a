// Interface of the platform layer: code above the layer may include this header.
// Our Windows Sockets 1.1 subset over POSIX sockets (libwsock32): the calls
// that the monitor's server and the plug-in use, with the Windows semantics
// where they differ from POSIX:
//  - WSAStartup must precede every socket call (else WSANOTINITIALISED), and
//    each successful WSAStartup is matched by one WSACleanup;
//  - SOCKET handles are never 0, closesocket closes them, and errors come back
//    as SOCKET_ERROR / INVALID_SOCKET with the code in WSAGetLastError;
//  - fd_set is the Windows count-and-array set (FdZero/FdSet/FdIsSet below);
//    select ignores its first argument and returns the number of ready
//    handles, and is not cut short by signals;
//  - recv/recvfrom on a datagram socket FAIL with WSAEMSGSIZE for a datagram
//    longer than the buffer; the datagram is gone afterwards (POSIX would
//    truncate it silently). recvfrom still reports the sender;
//  - sends never raise SIGPIPE.
//
// The functions are C++ functions in namespace win, so that this header and
// the monitor's code never collide with the C library's socket calls. The
// loadable library libwsock32.so (plugin/ loads it with LoadLibraryA) exports
// the same calls under their plain C names, the ones GetProcAddress resolves.
//
// Do not include this header together with the POSIX socket headers: the
// constants below carry the Windows names, some of which are POSIX macros.
#pragma once

#if defined(_SYS_SOCKET_H) || defined(_NETINET_IN_H) || defined(_ARPA_INET_H) || defined(_NETDB_H)
#error "platform/sockets/winsock.h and the POSIX socket headers do not mix; use platform/sockets/winsock_types.h"
#endif

#include "platform/sockets/winsock_errors.h"
#include "platform/sockets/winsock_types.h"

namespace win {

constexpr SOCKET INVALID_SOCKET = ~SOCKET{0};
constexpr int SOCKET_ERROR = -1;

constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;
constexpr u_long INADDR_ANY = 0x00000000u;
constexpr u_long INADDR_LOOPBACK = 0x7f000001u;  // host order
constexpr u_long INADDR_NONE = 0xffffffffu;
constexpr int SOMAXCONN = 5;

// shutdown directions (Winsock 2 names; Winsock 1.1 documents the numbers).
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

// Flags of send/recv.
constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;
constexpr int MSG_DONTROUTE = 0x4;

// ioctlsocket commands (Winsock 1.1 values).
constexpr long FIONBIO = static_cast<long>(0x8004667Eu);  // u_long: nonzero sets non-blocking mode

// setsockopt levels and options (Winsock 1.1 values, not the Linux ones).
constexpr int SOL_SOCKET = 0xffff;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_KEEPALIVE = 0x0008;
constexpr int SO_BROADCAST = 0x0020;
constexpr int SO_LINGER = 0x0080;
constexpr int SO_SNDBUF = 0x1001;
constexpr int SO_RCVBUF = 0x1002;
constexpr int SO_SNDTIMEO = 0x1005;  // DWORD milliseconds
constexpr int SO_RCVTIMEO = 0x1006;  // DWORD milliseconds
constexpr int TCP_NODELAY = 0x0001;
struct linger {
  u_short l_onoff;
  u_short l_linger;
};

constexpr u_short MAKEWORD(unsigned lo, unsigned hi) {
  return static_cast<u_short>((lo & 0xFFu) | ((hi & 0xFFu) << 8));
}

// ---- The 25 calls of the plug-in's entry-point table, in its order ---------
int __WSAFDIsSet(SOCKET s, fd_set* set);
// Accepts versions 1.1 and above (answers 1.1); 0 or a WSA error code.
int WSACleanup();
int WSAStartup(u_short versionRequested, WSADATA* data);
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
int bind(SOCKET s, const sockaddr* name, int namelen);
int closesocket(SOCKET s);
int connect(SOCKET s, const sockaddr* name, int namelen);
int gethostname(char* name, int namelen);
hostent* gethostbyaddr(const char* addr, int len, int type);
hostent* gethostbyname(const char* name);
u_long htonl(u_long hostlong);
u_short htons(u_short hostshort);
// INADDR_NONE for a text that is no IPv4 address (the empty text included).
u_long inet_addr(const char* cp);
// A buffer of the library, valid until the next call on the same thread.
char* inet_ntoa(in_addr in);
int listen(SOCKET s, int backlog);
u_long ntohl(u_long netlong);
u_short ntohs(u_short netshort);
// timeout nullptr: no limit. The sets may hold any descriptor of the process
// (the server adds its thread's stop descriptor to wake its wait).
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);
int send(SOCKET s, const char* buf, int len, int flags);
int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
SOCKET socket(int af, int type, int protocol);
int shutdown(SOCKET s, int how);
int recv(SOCKET s, char* buf, int len, int flags);
int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);

// Outside the plug-in's table (the monitor links the stand-in): the local
// address a socket is bound to (after a bind to port 0, the port chosen).
int getsockname(SOCKET s, sockaddr* name, int* namelen);

// Outside the plug-in's table (the monitor links the stand-in): SO_RCVBUF and
// SO_SNDBUF of SOL_SOCKET only, an int of bytes as the kernel grants them.
int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen);

// Outside the plug-in's table (the monitor links the stand-in): FIONBIO only.
// In non-blocking mode a receive with nothing waiting fails at once with
// WSAEWOULDBLOCK, and so does a send that would have to wait for room.
int ioctlsocket(SOCKET s, long cmd, u_long* argp);

// A datagram of a batch: ReceiveDatagrams fills it, SendDatagrams sends it.
struct DatagramEntry {
  char* buf = nullptr;  // the bytes: room for len of them (receive) or len to send
  int len = 0;
  // Receive: the bytes read, or SOCKET_ERROR with error (WSAEMSGSIZE: longer
  // than len, and gone). Send: the bytes sent, or SOCKET_ERROR with error.
  int result = 0;
  int error = 0;
  sockaddr_in peer{};  // receive: the sender (family 0: none); send: the destination
  // Receive: on a datagram socket bound to the any-address, the local address
  // the datagram came to; else 0. Send: the local address to send from (a
  // reply from the address its request came to); 0, or an address that
  // cannot send, leaves the choice to the route.
  in_addr local{};
};
constexpr int kMaxDatagramBatch = 64;

// Outside the plug-in's table, for the monitor's server: one call for many
// datagrams. ReceiveDatagrams waits, as a receive on the socket would, for
// the first datagram and takes those already queued behind it, up to count
// (at most kMaxDatagramBatch); returns the entries filled (1 or more), or
// SOCKET_ERROR when nothing was read. After shutdown(SD_RECEIVE) an empty
// queue gives entries of 0 bytes and no sender at once. No per-socket state
// is kept: the arrival address travels in the entry, not in the socket.
int ReceiveDatagrams(SOCKET s, DatagramEntry* entries, int count);
// Sends each of count entries (at most kMaxDatagramBatch) and sets its
// result; returns how many were sent whole.
int SendDatagrams(SOCKET s, DatagramEntry* entries, int count);

// The calling thread's last socket error.
int WSAGetLastError();
void WSASetLastError(int error);

// FD_ZERO, FD_SET and FD_ISSET of winsock.h (as functions: those names are
// POSIX macros).
inline void FdZero(fd_set& set) { set.fd_count = 0; }
inline void FdSet(SOCKET s, fd_set& set) {
  for (u_int i = 0; i < set.fd_count; ++i) {
    if (set.fd_array[i] == s) return;
  }
  if (set.fd_count < WINSOCK_FD_SETSIZE) set.fd_array[set.fd_count++] = s;
}
inline bool FdIsSet(SOCKET s, fd_set& set) { return __WSAFDIsSet(s, &set) != 0; }

}  // namespace win
