// The C entry points of libwsock32.so: the Windows names that GetProcAddress
// resolves (the 25 of the plug-in's table and the last-error pair), each
// forwarding to the stand-in in namespace win. Only this file defines them,
// and only the shared library contains it: in the monitor and the tests the
// C library's functions of the same names stay untouched.
//
// Built with WSOCK32_WITHOUT_SETSOCKOPT for the loader's tests: a library that
// lacks one entry point, with WSOCK32_WITHOUT_RECEIVE_TIMEOUT for the plug-in's
// tests: a setsockopt that refuses SO_RCVTIMEO, and with WSOCK32_EXTERNAL_LOOKUP for the plug-in's
// tests, whose own gethostbyname then stands in for ours.
#include "platform/sockets/winsock.h"

#define WSOCK32_API extern "C" __attribute__((visibility("default")))

using namespace win;

WSOCK32_API int __WSAFDIsSet(SOCKET s, fd_set* set) { return win::__WSAFDIsSet(s, set); }
WSOCK32_API int WSACleanup() { return win::WSACleanup(); }
WSOCK32_API int WSAStartup(u_short version, WSADATA* data) { return win::WSAStartup(version, data); }
WSOCK32_API SOCKET accept(SOCKET s, sockaddr* addr, int* len) { return win::accept(s, addr, len); }
WSOCK32_API int bind(SOCKET s, const sockaddr* name, int len) { return win::bind(s, name, len); }
WSOCK32_API int closesocket(SOCKET s) { return win::closesocket(s); }
WSOCK32_API int connect(SOCKET s, const sockaddr* name, int len) { return win::connect(s, name, len); }
WSOCK32_API int gethostname(char* name, int len) { return win::gethostname(name, len); }
WSOCK32_API hostent* gethostbyaddr(const char* addr, int len, int type) {
  return win::gethostbyaddr(addr, len, type);
}
#ifndef WSOCK32_EXTERNAL_LOOKUP
WSOCK32_API hostent* gethostbyname(const char* name) { return win::gethostbyname(name); }
#endif
WSOCK32_API u_long htonl(u_long v) { return win::htonl(v); }
WSOCK32_API u_short htons(u_short v) { return win::htons(v); }
WSOCK32_API u_long inet_addr(const char* cp) { return win::inet_addr(cp); }
WSOCK32_API char* inet_ntoa(in_addr in) { return win::inet_ntoa(in); }
WSOCK32_API int listen(SOCKET s, int backlog) { return win::listen(s, backlog); }
WSOCK32_API u_long ntohl(u_long v) { return win::ntohl(v); }
WSOCK32_API u_short ntohs(u_short v) { return win::ntohs(v); }
WSOCK32_API int select(int nfds, fd_set* r, fd_set* w, fd_set* e, const timeval* timeout) {
  return win::select(nfds, r, w, e, timeout);
}
WSOCK32_API int send(SOCKET s, const char* buf, int len, int flags) { return win::send(s, buf, len, flags); }
WSOCK32_API int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  return win::sendto(s, buf, len, flags, to, tolen);
}
#ifndef WSOCK32_WITHOUT_SETSOCKOPT
WSOCK32_API int setsockopt(SOCKET s, int level, int name, const char* value, int len) {
#ifdef WSOCK32_WITHOUT_RECEIVE_TIMEOUT
  // A socket library without receive time-outs (as some stacks are).
  if (level == win::SOL_SOCKET && name == win::SO_RCVTIMEO) {
    win::WSASetLastError(win::WSAENOPROTOOPT);
    return win::SOCKET_ERROR;
  }
#endif
  return win::setsockopt(s, level, name, value, len);
}
#endif
WSOCK32_API SOCKET socket(int af, int type, int protocol) { return win::socket(af, type, protocol); }
WSOCK32_API int shutdown(SOCKET s, int how) { return win::shutdown(s, how); }
WSOCK32_API int recv(SOCKET s, char* buf, int len, int flags) { return win::recv(s, buf, len, flags); }
WSOCK32_API int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
  return win::recvfrom(s, buf, len, flags, from, fromlen);
}
WSOCK32_API int WSAGetLastError() { return win::WSAGetLastError(); }
WSOCK32_API void WSASetLastError(int error) { win::WSASetLastError(error); }
