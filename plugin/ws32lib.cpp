// The run-time loader of the socket library and its entry-point table.
#include <mutex>

#include "platform/sockets/module_loader.h"
#include "plugin/quenlink.h"
#include "plugin/ws32_calls.h"

namespace {

constexpr char kLibraryName[] = "WSOCK32.DLL";

// The resolving order decides only which missing name is met first.
enum Entry {
  // Each enumerator is an index into both kEntryNames and g_table, so a new entry must go at the
  // same position in the enum and the name list: kSelect is 17 and kEntryNames[17] is "select".
  kFDIsSet, kWSACleanup, kWSAStartup, kAccept, kBind, kCloseSocket, kConnect, kGetHostName,
  kGetHostByAddr, kGetHostByName, kHtonl, kHtons, kInetAddr, kInetNtoa, kListen, kNtohl,
  kNtohs, kSelect, kSend, kSendTo, kSetSockOpt, kSocket, kShutdown, kRecv, kRecvFrom,
  kEntryCount
};
// The array size comes from kEntryCount, so a forgotten string still compiles and leaves a null
// name at the end.
constexpr const char* kEntryNames[kEntryCount] = {
    "__WSAFDIsSet", "WSACleanup", "WSAStartup", "accept", "bind", "closesocket", "connect",
    "gethostname", "gethostbyaddr", "gethostbyname", "htonl", "htons", "inet_addr",
    "inet_ntoa", "listen", "ntohl", "ntohs", "select", "send", "sendto", "setsockopt",
    "socket", "shutdown", "recv", "recvfrom"};

std::mutex g_lock;  // hosts serialise loads anyway; this keeps a mistake harmless
// Whenever g_lock is free, a count above 0 means that g_module is set and every slot of g_table is
// filled.
unsigned int g_loadCount = 0;
win::HMODULE g_module = nullptr;
// The last unload leaves these addresses in place, so a non-null slot does not prove that the
// library is still loaded; only the count does.
win::FARPROC g_table[kEntryCount] = {};

// Fn has to be the entry's real function type, which the wrappers below take from the win
// declarations with decltype. The lock is not taken here, so a waiting select() does not hold up
// the loader functions.
template <typename Fn>
Fn Call(Entry e) {
  return reinterpret_cast<Fn>(g_table[e]);
}

}  // namespace

int WS32LIB_LoadDLL() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_loadCount > 0) {
    ++g_loadCount;
    return 0;
  }
  g_module = win::LoadLibraryA(kLibraryName);
  if (g_module == nullptr) return -1;
  for (int i = 0; i < kEntryCount; ++i) {
    g_table[i] = win::GetProcAddress(g_module, kEntryNames[i]);
    if (g_table[i] == nullptr) {
      // A library without all 25 names is never used: free it now, and a
      // later load starts again with a fresh one.
      win::FreeLibrary(g_module);
      g_module = nullptr;
      return -1;
    }
  }
  // Set only after the whole table is resolved; a failed load leaves the count at 0 even though
  // some slots were already written.
  g_loadCount = 1;
  return 0;
}

void WS32LIB_UnloadDLL() {
  std::lock_guard<std::mutex> hold(g_lock);
  // Two loads need two unloads: the first takes the count from 2 to 1 and keeps the library, the
  // second frees it. A surplus call at 0 changes nothing, so the unsigned count cannot wrap.
  if (g_loadCount == 1) {
    win::FreeLibrary(g_module);
    g_module = nullptr;
  }
  if (g_loadCount > 0) --g_loadCount;
}

int WS32LIB_IsLoadDLL() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_loadCount > 0 ? 1 : 0;
}

unsigned int WS32LIB_GetLoadCount() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_loadCount;
}

// The handle is lent without raising the count, so it is valid only while some load is still held.
HINSTANCE WS32LIB_GetDLLHandle() {
  std::lock_guard<std::mutex> hold(g_lock);
  return reinterpret_cast<HINSTANCE>(g_module);
}

namespace ws32 {

int FDIsSet(win::SOCKET s, win::fd_set* set) {
  return Call<decltype(&win::__WSAFDIsSet)>(kFDIsSet)(s, set);
}
int WSACleanup() { return Call<decltype(&win::WSACleanup)>(kWSACleanup)(); }
int WSAStartup(win::u_short version, win::WSADATA* data) {
  return Call<decltype(&win::WSAStartup)>(kWSAStartup)(version, data);
}
int closesocket(win::SOCKET s) { return Call<decltype(&win::closesocket)>(kCloseSocket)(s); }
win::hostent* gethostbyname(const char* name) {
  return Call<decltype(&win::gethostbyname)>(kGetHostByName)(name);
}
win::u_short htons(win::u_short v) { return Call<decltype(&win::htons)>(kHtons)(v); }
win::u_long inet_addr(const char* cp) { return Call<decltype(&win::inet_addr)>(kInetAddr)(cp); }
char* inet_ntoa(win::in_addr in) { return Call<decltype(&win::inet_ntoa)>(kInetNtoa)(in); }
// A null timeout passes through unchanged and means waiting without limit; UDPCSock::Wait relies
// on this.
int select(int nfds, win::fd_set* r, win::fd_set* w, win::fd_set* e, const win::timeval* timeout) {
  return Call<decltype(&win::select)>(kSelect)(nfds, r, w, e, timeout);
}
int sendto(win::SOCKET s, const char* buf, int len, int flags, const win::sockaddr* to, int tolen) {
  return Call<decltype(&win::sendto)>(kSendTo)(s, buf, len, flags, to, tolen);
}
int setsockopt(win::SOCKET s, int level, int name, const char* value, int len) {
  return Call<decltype(&win::setsockopt)>(kSetSockOpt)(s, level, name, value, len);
}
win::SOCKET socket(int af, int type, int protocol) {
  return Call<decltype(&win::socket)>(kSocket)(af, type, protocol);
}
int shutdown(win::SOCKET s, int how) { return Call<decltype(&win::shutdown)>(kShutdown)(s, how); }
// fromlen goes in as the size of the address buffer and comes back as the length written, which
// UDPCSock::Receive compares afterwards.
int recvfrom(win::SOCKET s, char* buf, int len, int flags, win::sockaddr* from, int* fromlen) {
  return Call<decltype(&win::recvfrom)>(kRecvFrom)(s, buf, len, flags, from, fromlen);
}

}  // namespace ws32
