// UdpServerSocket: the monitor's UDP endpoint, bound to the any-address
// (or to the one local address that NetworkBind names).
//
// Results are 32-bit signed: Open 0 / -1 (no socket) / -2 (bind failed);
// Wait the socket handle when readable, -10 time-out, -1 failed wait, -2 any
// other outcome;
// Receive the byte count, or -1 for a failed or empty read (a datagram longer
// than the buffer is a failed read and is gone); Send 0 when all bytes went
// out, else -1. The server thread itself reads and answers in batches
// (ReceiveMany, SendMany): one call for every request already queued.
#pragma once

#include "platform/sockets/winsock.h"

class UdpServerSocket {
 public:
  static constexpr int kOpenNoSocket = -1;
  static constexpr int kOpenBindFailed = -2;
  static constexpr int kWaitFailed = -1;
  static constexpr int kWaitOther = -2;
  static constexpr int kWaitTimedOut = -10;

  UdpServerSocket();
  ~UdpServerSocket();
  UdpServerSocket(const UdpServerSocket&) = delete;
  UdpServerSocket& operator=(const UdpServerSocket&) = delete;

  // Binds the any-address, or with address (IPv4, host order) that local
  // address only.
  int Open(unsigned short port, win::u_long address = win::INADDR_ANY);
  // ms / 1000 seconds and (ms mod 1000) * 1000 microseconds; 0 means no limit.
  void SetTimeout(unsigned int ms);
  // Asks the kernel for a receive queue of bytes (SO_RCVBUF; Linux caps the
  // request at net.core.rmem_max and doubles it for its bookkeeping). The
  // size granted, or -1 when the request was refused.
  int SetReceiveBuffer(int bytes);
  int Wait();
  int Receive(win::SOCKET s, char* buffer, int size);
  int Send(win::SOCKET s, const char* data, int size);
  // Waits for a datagram and takes those queued behind it, up to count
  // (win::ReceiveDatagrams): the entries filled, or SOCKET_ERROR. The peer
  // address is that of the last entry.
  int ReceiveMany(win::DatagramEntry* entries, int count);
  // Sends count entries, each to its peer from its local address
  // (win::SendDatagrams): how many went out whole.
  int SendMany(win::DatagramEntry* entries, int count);
  // Ends a ReceiveMany that waits, and every later one that finds the queue
  // empty (shutdown of the receiving side); safe from another thread while the
  // socket is open.
  void StopReceiving();
  // shutdown (both directions) and closesocket, also when no socket is open.
  void Close();

  win::SOCKET Handle() const { return m_Socket; }
  // The port the socket is bound to (the kernel's choice after Open(0)); 0
  // when unknown.
  unsigned short LocalPort() const;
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
};
