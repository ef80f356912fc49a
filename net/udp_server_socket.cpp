/*
 * Wraps one UDP socket for a server that reads requests and answers their senders. Open comes
 * first; then SetTimeout, Wait, Receive and Send handle one datagram at a time, while ReceiveMany
 * and SendMany move batches over the same handle. Receive and ReceiveMany record the sender in
 * m_PeerAddr, which is where Send directs its reply. A handle of 0 stands for no socket.
 */
#include "net/udp_server_socket.h"

#include <cstring>

UdpServerSocket::UdpServerSocket()
    : m_AddrLen(static_cast<int>(sizeof(win::sockaddr_in))),
      m_Socket(0),
      m_TimeoutSec(1),
      m_TimeoutUsec(0) {
  std::memset(&m_LocalAddr, 0, sizeof m_LocalAddr);
  std::memset(&m_PeerAddr, 0, sizeof m_PeerAddr);
}

UdpServerSocket::~UdpServerSocket() {
  if (m_Socket != 0) Close();
}

int UdpServerSocket::Open(unsigned short port, win::u_long address) {
  const win::SOCKET s = win::socket(win::AF_INET, win::SOCK_DGRAM, win::IPPROTO_UDP);
  if (s == win::INVALID_SOCKET) return kOpenNoSocket;
  // Stored before bind, so a socket whose bind fails still belongs to the object and is closed by
  // Close or the destructor.
  m_Socket = s;
  std::memset(&m_LocalAddr, 0, sizeof m_LocalAddr);
  m_LocalAddr.sin_family = win::AF_INET;
  m_LocalAddr.sin_addr.s_addr = win::htonl(address);
  m_LocalAddr.sin_port = win::htons(port);
  if (win::bind(m_Socket, reinterpret_cast<const win::sockaddr*>(&m_LocalAddr), sizeof m_LocalAddr) ==
      win::SOCKET_ERROR) {
    return kOpenBindFailed;
  }
  return 0;
}

void UdpServerSocket::SetTimeout(unsigned int ms) {
  m_TimeoutSec = ms / 1000;
  // 1500 ms gives 1 second and 500 * 1000 = 500000 microseconds, so this part stays below one
  // million.
  m_TimeoutUsec = (ms % 1000) * 1000;
}

int UdpServerSocket::Wait() {
  win::fd_set readable;
  win::FdZero(readable);
  win::FdSet(m_Socket, readable);
  win::timeval limit{static_cast<long>(m_TimeoutSec), static_cast<long>(m_TimeoutUsec)};
  // A null limit makes select wait without end, whereas a zero timeval would make it return at
  // once, so 0 ms needs this case.
  const bool unlimited = m_TimeoutSec == 0 && m_TimeoutUsec == 0;
  const int n = win::select(0, &readable, nullptr, nullptr, unlimited ? nullptr : &limit);
  if (n == win::SOCKET_ERROR) return kWaitFailed;
  if (n == 0) return kWaitTimedOut;
  if (win::FdIsSet(m_Socket, readable)) return static_cast<int>(m_Socket);
  return kWaitOther;
}

int UdpServerSocket::SetReceiveBuffer(int bytes) {
  if (win::setsockopt(m_Socket, win::SOL_SOCKET, win::SO_RCVBUF, reinterpret_cast<const char*>(&bytes),
                      sizeof bytes) != 0) {
    return -1;
  }
  int granted = 0;
  int length = sizeof granted;
  return win::getsockopt(m_Socket, win::SOL_SOCKET, win::SO_RCVBUF, reinterpret_cast<char*>(&granted), &length) == 0
             ? granted
             : -1;
}

int UdpServerSocket::Receive(win::SOCKET s, char* buffer, int size) {
  const int n = win::recvfrom(s, buffer, size, 0, reinterpret_cast<win::sockaddr*>(&m_PeerAddr), &m_AddrLen);
  m_LastPeer = m_PeerAddr.sin_addr.s_addr;
  // An empty datagram gives n = 0 and is reported as -1 too.
  return n <= 0 ? -1 : n;
}

int UdpServerSocket::Send(win::SOCKET s, const char* data, int size) {
  m_LastPeer = m_PeerAddr.sin_addr.s_addr;
  const int n = win::sendto(s, data, size, 0, reinterpret_cast<const win::sockaddr*>(&m_PeerAddr), m_AddrLen);
  return n == size ? 0 : -1;
}

int UdpServerSocket::ReceiveMany(win::DatagramEntry* entries, int count) {
  const int n = win::ReceiveDatagrams(m_Socket, entries, count);
  if (n > 0) {
    m_PeerAddr = entries[n - 1].peer;
    m_LastPeer = m_PeerAddr.sin_addr.s_addr;
  }
  return n;
}

int UdpServerSocket::SendMany(win::DatagramEntry* entries, int count) {
  // Only m_LastPeer follows the batch; m_PeerAddr, the destination of Send, stays as the last read
  // left it.
  if (count > 0) m_LastPeer = entries[count - 1].peer.sin_addr.s_addr;
  return win::SendDatagrams(m_Socket, entries, count);
}

unsigned short UdpServerSocket::LocalPort() const {
  win::sockaddr_in bound{};
  int length = sizeof bound;
  if (win::getsockname(m_Socket, reinterpret_cast<win::sockaddr*>(&bound), &length) != 0) return 0;
  return win::ntohs(bound.sin_port);
}

void UdpServerSocket::StopReceiving() { win::shutdown(m_Socket, win::SD_RECEIVE); }

void UdpServerSocket::Close() {
  win::shutdown(m_Socket, win::SD_BOTH);
  win::closesocket(m_Socket);
  // The 0 keeps the destructor from closing the handle a second time.
  m_Socket = 0;
}
