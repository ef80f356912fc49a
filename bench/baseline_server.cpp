// baseline_server PORT: the floor of the answer path on this machine. It
// answers every one-byte datagram on 127.0.0.1:PORT with 104 fixed bytes in
// the fewest calls a UDP server can make: a blocking recvfrom into a one-byte
// buffer and a sendto back to the sender, both through the monitor's Windows
// Sockets stand-in, two system calls per request, and nothing else: no wait,
// no dispatch, no state, no snapshot, no stop. It runs until it is killed.
//
// baseline_server --any PORT binds the any-address instead, as the monitor
// does: the stand-in then answers each peer from the address its request
// came to (IP_PKTINFO on every read and send), the one cost of the socket
// layer that the monitor has and the floor has not.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/example_readings.h"
#include "platform/sockets/winsock.h"

int main(int argc, char** argv) {
  const bool any = argc == 3 && std::strcmp(argv[1], "--any") == 0;
  char* end = nullptr;
  const long port = argc == 2 || any ? std::strtol(argv[argc - 1], &end, 10) : 0;
  if ((argc != 2 && !any) || *end != '\0' || port < 1 || port > 65535) {
    std::fprintf(stderr, "usage: baseline_server [--any] PORT\n");
    return 2;
  }
  const LMDATA reply = ExampleReadings();

  win::WSADATA wsa;
  if (win::WSAStartup(win::MAKEWORD(1, 1), &wsa) != 0) {
    std::fprintf(stderr, "baseline_server: WSAStartup failed\n");
    return 1;
  }
  const win::SOCKET s = win::socket(win::AF_INET, win::SOCK_DGRAM, win::IPPROTO_UDP);
  win::sockaddr_in local;
  std::memset(&local, 0, sizeof local);
  local.sin_family = win::AF_INET;
  // The loopback address only, unless --any: the load comes from this machine.
  local.sin_addr.s_addr = win::htonl(any ? win::INADDR_ANY : win::INADDR_LOOPBACK);
  local.sin_port = win::htons(static_cast<win::u_short>(port));
  if (s == win::INVALID_SOCKET ||
      win::bind(s, reinterpret_cast<const win::sockaddr*>(&local), sizeof local) == win::SOCKET_ERROR) {
    std::fprintf(stderr, "baseline_server: cannot bind port %ld\n", port);
    return 1;
  }
  std::fprintf(stderr, "baseline_server: answering on %s:%ld\n", any ? "0.0.0.0" : "127.0.0.1", port);

  for (;;) {
    char request[1];
    win::sockaddr_in peer;
    int peerLen = sizeof peer;
    // A longer datagram fails the read and is gone, as in the monitor.
    const int got = win::recvfrom(s, request, sizeof request, 0,
                                  reinterpret_cast<win::sockaddr*>(&peer), &peerLen);
    if (got == win::SOCKET_ERROR && win::WSAGetLastError() != win::WSAEMSGSIZE) break;
    if (got != 1) continue;
    win::sendto(s, reinterpret_cast<const char*>(&reply), sizeof reply, 0,
                reinterpret_cast<const win::sockaddr*>(&peer), peerLen);
  }
  std::fprintf(stderr, "baseline_server: recvfrom failed (%d)\n", win::WSAGetLastError());
  win::closesocket(s);
  win::WSACleanup();
  return 1;
}
