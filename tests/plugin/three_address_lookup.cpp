// gethostbyname of a socket library for the plug-in's tests: the name
// "monitor.test" has three loopback addresses, 127.0.0.3, 127.0.0.2 and
// 127.0.0.1 in that order; every other name is unknown.
#include <cstring>

#include "platform/sockets/winsock.h"

extern "C" __attribute__((visibility("default"))) win::hostent* gethostbyname(const char* name) {
  static char first[4] = {127, 0, 0, 3};
  static char second[4] = {127, 0, 0, 2};
  static char third[4] = {127, 0, 0, 1};
  static char* addresses[] = {first, second, third, nullptr};
  static char hostName[] = "monitor.test";
  static char* aliases[] = {nullptr};
  static win::hostent record{hostName, aliases, win::AF_INET, 4, addresses};
  if (name == nullptr || std::strcmp(name, "monitor.test") != 0) {
    win::WSASetLastError(11001);  // WSAHOST_NOT_FOUND
    return nullptr;
  }
  return &record;
}
