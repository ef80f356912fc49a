// Interface of the platform layer: code above the layer may include this header.
// The data types of our Windows Sockets 1.1 stand-in (libwsock32, see
// platform/sockets/winsock.h), with the Windows layouts.
//
// They live in namespace win and this header defines no macros, so it can be
// included next to the POSIX socket headers: the wire definitions
// (net/lm_wire.h) and the plug-in's public header need the record layouts of
// WSADATA, the socket addresses and the host record, not the functions.
// Self-contained: it needs nothing but the standard integer types.
#pragma once

#include <cstdint>

namespace win {

using u_char = unsigned char;
using u_short = std::uint16_t;
using u_int = std::uint32_t;
using u_long = std::uint32_t;  // 32 bits, as on Windows (not the LP64 long)

// A socket handle. 0 is never a valid socket: the stand-in never hands out
// descriptor 0, so "handle 0" can mean "no socket" as it does on Windows.
using SOCKET = u_int;

// WSADATA in its 32-bit Windows order.
constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;
struct WSADATA {
  u_short wVersion;
  u_short wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  u_short iMaxSockets;
  u_short iMaxUdpDg;
  char* lpVendorInfo;
};

// IPv4 address in network byte order.
struct in_addr {
  u_long s_addr;
};

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};

// 16 bytes: family, port (network order), address (network order), 8 zero bytes.
struct sockaddr_in {
  short sin_family;
  u_short sin_port;
  in_addr sin_addr;
  char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16, "an IPv4 socket address is 16 bytes");
static_assert(sizeof(sockaddr) == 16, "a socket address is 16 bytes");

// The resolver's host record (Windows order: the two shorts after the aliases).
// The records that gethostbyname and gethostbyaddr return are owned by the
// socket library and stay valid until the next lookup on the same thread.
struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};

struct timeval {
  long tv_sec;
  long tv_usec;
};

// The Windows descriptor set: a count and an array, not a bit mask. Use the
// helpers of platform/sockets/winsock.h (FdZero, FdSet, FdIsSet) to fill and test it.
constexpr u_int WINSOCK_FD_SETSIZE = 64;
struct fd_set {
  u_int fd_count;
  SOCKET fd_array[WINSOCK_FD_SETSIZE];
};

}  // namespace win
