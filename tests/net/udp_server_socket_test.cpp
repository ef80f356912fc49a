// UdpServerSocket's result codes over the socket library.
#include <gtest/gtest.h>

#include "net/lm_wire.h"
#include "net/udp_server_socket.h"
#include "tests/net/udp_peer.h"

namespace {

class UdpServerSocketTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(lib_.Startup(), 0); }
  void TearDown() override { EXPECT_EQ(lib_.Cleanup(), 0); }
  SOCKLIB lib_;
};

TEST_F(UdpServerSocketTest, OpenReportsABindFailureAsMinus2) {
  UdpPeer holder;
  ASSERT_TRUE(holder.Ok());
  UdpServerSocket s;
  EXPECT_EQ(s.Open(holder.Port()), UdpServerSocket::kOpenBindFailed);
  s.Close();
  EXPECT_EQ(s.Handle(), 0u);
}

TEST_F(UdpServerSocketTest, ReceiveDropsEmptyAndTooLongDatagrams) {
  UdpServerSocket s;
  const std::uint16_t port = UdpPeer::FreePort();
  ASSERT_EQ(s.Open(port), 0);
  s.SetTimeout(5000);
  UdpPeer client;
  char one[1];
  const Bytes sequence[] = {{}, {0, 1}, {3}};
  for (const Bytes& b : sequence) ASSERT_TRUE(client.SendTo(port, b));
  const int expected[] = {-1, -1, 1};  // empty: -1; two bytes into one: -1, and gone
  for (int e : expected) {
    const int ready = s.Wait();
    ASSERT_EQ(ready, static_cast<int>(s.Handle()));
    EXPECT_EQ(s.Receive(s.Handle(), one, 1), e);
  }
  EXPECT_EQ(one[0], 3);
  EXPECT_EQ(win::ntohs(s.PeerAddress().sin_port), client.Port());
  // A reply goes to the sender of the last datagram.
  ASSERT_EQ(s.Send(s.Handle(), "ok", 2), 0);
  const auto reply = client.Receive(5000);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->bytes, (Bytes{'o', 'k'}));
}

TEST_F(UdpServerSocketTest, NonBlockingReceiveTellsAnEmptyQueueFromAFailedRead) {
  UdpServerSocket s;
  const std::uint16_t port = UdpPeer::FreePort();
  ASSERT_EQ(s.Open(port), 0);
  ASSERT_EQ(s.SetNonBlocking(), 0);
  char one[1];
  EXPECT_EQ(s.Receive(s.Handle(), one, 1), UdpServerSocket::kNothingWaiting);
  UdpPeer client;
  ASSERT_TRUE(client.SendTo(port, {0, 1}));
  ASSERT_TRUE(client.SendTo(port, {7}));
  s.SetTimeout(5000);
  ASSERT_EQ(s.Wait(), static_cast<int>(s.Handle()));
  EXPECT_EQ(s.Receive(s.Handle(), one, 1), -1);  // too long: a failed read, not an empty queue
  ASSERT_EQ(s.Wait(), static_cast<int>(s.Handle()));
  EXPECT_EQ(s.Receive(s.Handle(), one, 1), 1);
  EXPECT_EQ(one[0], 7);
  EXPECT_EQ(s.Receive(s.Handle(), one, 1), UdpServerSocket::kNothingWaiting);
}

TEST_F(UdpServerSocketTest, IoctlsocketKnowsFionbioOnly) {
  UdpServerSocket s;
  ASSERT_EQ(s.Open(UdpPeer::FreePort()), 0);
  win::u_long on = 1;
  EXPECT_EQ(win::ioctlsocket(s.Handle(), 0x4004667F /* FIONREAD */, &on), win::SOCKET_ERROR);
  EXPECT_EQ(win::WSAGetLastError(), win::WSAEINVAL);
  EXPECT_EQ(win::ioctlsocket(s.Handle(), win::FIONBIO, nullptr), win::SOCKET_ERROR);
  EXPECT_EQ(win::WSAGetLastError(), win::WSAEFAULT);
  // Blocking again: the wait, not the read, reports the empty queue.
  ASSERT_EQ(win::ioctlsocket(s.Handle(), win::FIONBIO, &on), 0);
  win::u_long off = 0;
  ASSERT_EQ(win::ioctlsocket(s.Handle(), win::FIONBIO, &off), 0);
  s.SetTimeout(1);
  EXPECT_EQ(s.Wait(), UdpServerSocket::kWaitTimedOut);
}

TEST_F(UdpServerSocketTest, WaitTimesOutWithMinus10AndWakesOnItsDescriptor) {
  UdpServerSocket s;
  ASSERT_EQ(s.Open(UdpPeer::FreePort()), 0);
  s.SetTimeout(1);
  EXPECT_EQ(s.Wait(), UdpServerSocket::kWaitTimedOut);
  // A readable wake descriptor ends even an unlimited wait (here a second
  // socket with a datagram waiting stands in for a thread's stop descriptor).
  s.SetTimeout(0);
  UdpPeer poke;
  UdpServerSocket waker;
  const std::uint16_t wakePort = UdpPeer::FreePort();
  ASSERT_EQ(waker.Open(wakePort), 0);
  ASSERT_TRUE(poke.SendTo(wakePort, {1}));
  s.SetWakeDescriptor(static_cast<int>(waker.Handle()));
  EXPECT_EQ(s.Wait(), UdpServerSocket::kWoken);
}

TEST_F(UdpServerSocketTest, WaitOnAClosedSocketFails) {
  UdpServerSocket s;
  ASSERT_EQ(s.Open(UdpPeer::FreePort()), 0);
  s.Close();
  EXPECT_EQ(s.Wait(), UdpServerSocket::kWaitFailed);
}

}  // namespace
