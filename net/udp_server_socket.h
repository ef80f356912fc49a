// UdpServerSocket: the monitor's UDP endpoint, bound to the any-address
// (or to the one local address that NetworkBind names).
//
// Results are 32-bit signed: Open 0 / -1 (no socket) / -2 (bind failed);
// Wait the socket handle when readable, -10 time-out, -1 failed wait, -2 any
// other outcome, and kWoken when the wake descriptor became readable;
// Receive the byte count, or -1 for a failed or empty read (a datagram longer
// than the buffer is a failed read and is gone), and, in non-blocking mode
// only, kNothingWaiting when no datagram is queued; Send 0 when all bytes went
// out, else -1.
#pragma once

#include "platform/sockets/winsock.h"

class UdpServerSocket {
 public:
  static constexpr int kOpenNoSocket = -1;
  static constexpr int kOpenBindFailed = -2;
  static constexpr int kWaitFailed = -1;
  static constexpr int kWaitOther = -2;
  static constexpr int kWaitTimedOut = -10;
  // The wake descriptor became readable: the owner asks the server to stop.
  static constexpr int kWoken = -3;
  // Receive in non-blocking mode: the socket's queue is empty.
  static constexpr int kNothingWaiting = -4;

  UdpServerSocket();
  ~UdpServerSocket();
  UdpServerSocket(const UdpServerSocket&) = delete;
  UdpServerSocket& operator=(const UdpServerSocket&) = delete;

  // Binds the any-address, or with address (IPv4, host order) that local
  // address only.
  int Open(unsigned short port, win::u_long address = win::INADDR_ANY);
  // ms / 1000 seconds and (ms mod 1000) * 1000 microseconds; 0 means no limit.
  void SetTimeout(unsigned int ms);
  // A descriptor that Wait() watches besides the socket (the server thread's
  // stop descriptor); -1 for none.
  void SetWakeDescriptor(int fd) { m_WakeFd = fd; }
  // Receives no longer wait for a datagram (kNothingWaiting instead); 0, or
  // -1 when the mode cannot be set (the socket stays blocking).
  int SetNonBlocking();
  int Wait();
  int Receive(win::SOCKET s, char* buffer, int size);
  int Send(win::SOCKET s, const char* data, int size);
  // shutdown (both directions) and closesocket, also when no socket is open.
  void Close();

  win::SOCKET Handle() const { return m_Socket; }
  // The sender of the last datagram read, the destination of Send.
  const win::sockaddr_in& PeerAddress() const { return m_PeerAddr; }

 private:
  win::sockaddr_in m_LocalAddr;
  win::sockaddr_in m_PeerAddr;
  win::u_long m_LastPeer = 0;
  int m_AddrLen;
  win::SOCKET m_Socket;
  unsigned int m_TimeoutSec;
  unsigned int m_TimeoutUsec;
  int m_WakeFd = -1;
};
