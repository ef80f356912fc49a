// SOCKLIB for the monitor: the socket library is linked directly.
#include <cstring>

#include "net/lm_wire.h"
#include "platform/sockets/winsock.h"

SOCKLIB::SOCKLIB() {
  std::memset(m_Area, 0, sizeof m_Area);
  std::memset(&m_WSAData, 0, sizeof m_WSAData);
}

SOCKLIB& SOCKLIB::operator=(const SOCKLIB& other) = default;

int SOCKLIB::Startup() { return win::WSAStartup(win::MAKEWORD(1, 1), &m_WSAData) == 0 ? 0 : -1; }

int SOCKLIB::Cleanup() { return win::WSACleanup() == 0 ? 0 : -1; }
