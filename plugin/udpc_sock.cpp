#include <cstring>

#include "plugin/quenlink.h"
#include "plugin/ws32_calls.h"

UDPCSock::UDPCSock()
    : m_AddrLen(static_cast<int>(sizeof(win::sockaddr_in))),
      m_LastPeer(0),
      m_pHost(nullptr),
      m_pAddrEntry(nullptr),
      m_pAddrText(nullptr),
      m_Socket(0),
      m_TimeoutSec(0),
      m_TimeoutUsec(0) {
  std::memset(&m_ServerAddr, 0, sizeof m_ServerAddr);
  std::memset(&m_ReplySource, 0, sizeof m_ReplySource);
}

UDPCSock::~UDPCSock() { Close(); }

UDPCSock& UDPCSock::operator=(const UDPCSock& other) = default;

int UDPCSock::OpenByAddress(win::u_long address, unsigned short port) {
  std::memset(&m_ServerAddr, 0, sizeof m_ServerAddr);
  m_ServerAddr.sin_family = win::AF_INET;
  m_ServerAddr.sin_addr.s_addr = address;
  m_ServerAddr.sin_port = ws32::htons(port);
  // Not bound, not connected: the system picks the local port at the first send.
  const win::SOCKET s = ws32::socket(win::AF_INET, win::SOCK_DGRAM, win::IPPROTO_UDP);
  if (s == win::INVALID_SOCKET) return kFailed;
  m_Socket = s;
  return kOk;
}

int UDPCSock::OpenByName(const char* host, unsigned short port) {
  win::hostent* found = ws32::gethostbyname(host);
  if (found == nullptr) return kFailed;
  m_pHost = found;
  // The last address of the list is the one that remains.
  bool any = false;
  for (char** entry = found->h_addr_list; entry != nullptr && *entry != nullptr; ++entry) {
    m_pAddrEntry = *entry;
    win::in_addr a;
    std::memcpy(&a.s_addr, *entry, sizeof a.s_addr);
    m_pAddrText = ws32::inet_ntoa(a);
    any = true;
  }
  if (!any) return kFailed;
  return OpenByAddress(ws32::inet_addr(m_pAddrText), port);
}

void UDPCSock::SetTimeout(unsigned int ms) {
  m_TimeoutSec = ms / 1000;
  m_TimeoutUsec = (ms % 1000) * 1000;
}

int UDPCSock::Wait() {
  win::fd_set readable;
  win::FdZero(readable);
  win::FdSet(m_Socket, readable);
  const win::timeval limit{static_cast<long>(m_TimeoutSec), static_cast<long>(m_TimeoutUsec)};
  const bool unlimited = m_TimeoutSec == 0 && m_TimeoutUsec == 0;
  const int n = ws32::select(0, &readable, nullptr, nullptr, unlimited ? nullptr : &limit);
  if (n > 0 && ws32::FDIsSet(m_Socket, &readable)) return kWaitReadable;
  if (n == 0) return kWaitTimedOut;
  if (n == win::SOCKET_ERROR) return kFailed;
  return kWaitOther;
}

int UDPCSock::Send(const char* data, int size) {
  m_LastPeer = m_ServerAddr.sin_addr.s_addr;
  const int n = ws32::sendto(m_Socket, data, size, 0, reinterpret_cast<const win::sockaddr*>(&m_ServerAddr),
                             m_AddrLen);
  return n == size ? kOk : kFailed;
}

int UDPCSock::Receive(char* buffer, int size) {
  std::memset(&m_ReplySource, 0, sizeof m_ReplySource);
  int length = static_cast<int>(sizeof m_ReplySource);
  const int n = ws32::recvfrom(m_Socket, buffer, size, 0, reinterpret_cast<win::sockaddr*>(&m_ReplySource),
                               &length);
  m_LastPeer = m_ReplySource.sin_addr.s_addr;
  // Only the monitor answers: a datagram from any other address or port is
  // no reply (and never redirects later requests to its sender's port).
  const bool fromServer = m_ReplySource.sin_addr.s_addr == m_ServerAddr.sin_addr.s_addr &&
                          m_ReplySource.sin_port == m_ServerAddr.sin_port;
  if (!fromServer && length == static_cast<int>(sizeof m_ReplySource) && m_ReplySource.sin_family != 0) {
    return kForeign;
  }
  return n <= 0 ? kFailed : n;
}

void UDPCSock::Close() {
  if (m_Socket == 0) return;
  // After the last load is given back the table points into a freed library:
  // the socket went with the process's use of it, only the handle is left.
  if (WS32LIB_IsLoadDLL() != 0) {
    ws32::shutdown(m_Socket, win::SD_BOTH);
    ws32::closesocket(m_Socket);
  }
  m_Socket = 0;
}
