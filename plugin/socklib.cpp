// SOCKLIB for the plug-in: the socket library's calls go through the table of
// the run-time loader.
#include <cstring>

#include "net/lm_wire.h"
#include "plugin/ws32_calls.h"

SOCKLIB::SOCKLIB() {
  std::memset(m_Area, 0, sizeof m_Area);
  std::memset(&m_WSAData, 0, sizeof m_WSAData);
}

SOCKLIB& SOCKLIB::operator=(const SOCKLIB& other) = default;

int SOCKLIB::Startup() { return ws32::WSAStartup(win::MAKEWORD(1, 1), &m_WSAData) == 0 ? 0 : -1; }

int SOCKLIB::Cleanup() { return ws32::WSACleanup() == 0 ? 0 : -1; }
