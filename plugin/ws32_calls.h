// The plug-in's socket calls: each forwards through the process-wide table
// that WS32LIB_LoadDLL fills. Callers check WS32LIB_IsLoadDLL() first.
// Internal to libquenlink.
#pragma once

#include "platform/sockets/winsock.h"

namespace ws32 {

int FDIsSet(win::SOCKET s, win::fd_set* set);
int WSACleanup();
int WSAStartup(win::u_short version, win::WSADATA* data);
int closesocket(win::SOCKET s);
win::hostent* gethostbyname(const char* name);
win::u_short htons(win::u_short v);
win::u_long inet_addr(const char* cp);
char* inet_ntoa(win::in_addr in);
int select(int nfds, win::fd_set* r, win::fd_set* w, win::fd_set* e, const win::timeval* timeout);
int setsockopt(win::SOCKET s, int level, int name, const char* value, int len);
int sendto(win::SOCKET s, const char* buf, int len, int flags, const win::sockaddr* to, int tolen);
win::SOCKET socket(int af, int type, int protocol);
int shutdown(win::SOCKET s, int how);
int recvfrom(win::SOCKET s, char* buf, int len, int flags, win::sockaddr* from, int* fromlen);

}  // namespace ws32
