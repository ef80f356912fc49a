// UdpServerSocket's result codes over the socket library.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "net/lm_wire.h"
#include "net/udp_server_socket.h"
#include "tests/net/udp_peer.h"

namespace {

// Drives UdpServerSocket directly over loopback, with UdpPeer as the other end, and checks the
// codes and entry fields it hands back. The fixture starts the socket library before each test
// body and cleans it up afterwards; sockets local to a body are destroyed before that cleanup. The
// tests go from single reads and replies to batches, then to shutdown, argument errors and
// timeouts.
class UdpServerSocketTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(lib_.Startup(), 0); }
  void TearDown() override { EXPECT_EQ(lib_.Cleanup(), 0); }
  SOCKLIB lib_;
};

// The peer keeps its port bound for the whole test, so the open has to collide with it. Close()
// after the failed open must be harmless and leave a handle of 0.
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
  ASSERT_EQ(s.Open(0), 0);
  const std::uint16_t port = s.LocalPort();
  s.SetTimeout(5000);
  UdpPeer client;
  char one[1];
  const Bytes sequence[] = {{}, {0, 1}, {3}};
  // All three are queued before the first read, so a dropped datagram must be consumed by its own
  // Receive(). If the two-byte one left its second byte behind, the third read would not return
  // the 3.
  for (const Bytes& b : sequence) ASSERT_TRUE(client.SendTo(port, b));
  const int expected[] = {-1, -1, 1};  // empty: -1; two bytes into one: -1, and gone
  for (int e : expected) {
    const int ready = s.Wait();
    // A successful Wait() returns the handle itself, not a count or a flag.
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

// Binds port 0 and reads back the port the kernel gave.
std::uint16_t OpenOnAPortOfItsOwn(UdpServerSocket& s, win::u_long address = win::INADDR_ANY) {
  // 0 can stand for failure because a bound socket has a nonzero port; callers assert on it.
  if (s.Open(0, address) != 0) return 0;
  return s.LocalPort();
}

// The entry only points at the caller's byte, which must outlive it. The length of 1 is what makes
// a two-byte datagram too long.
win::DatagramEntry Room(char* byte) {
  win::DatagramEntry e;
  e.buf = byte;
  e.len = 1;
  return e;
}

TEST_F(UdpServerSocketTest, ReceiveManyTakesTheQueueAndMarksEmptyAndTooLongEntries) {
  UdpServerSocket s;
  const std::uint16_t port = OpenOnAPortOfItsOwn(s);
  ASSERT_NE(port, 0);
  UdpPeer client;
  UdpPeer second(0, kSecondLoopback);
  ASSERT_TRUE(client.SendTo(port, {7}));
  ASSERT_TRUE(client.SendTo(port, {0, 1}));
  ASSERT_TRUE(client.SendTo(port, {}));
  ASSERT_TRUE(second.SendTo(port, {9}, kSecondLoopback));
  char bytes[8][1];
  win::DatagramEntry entries[8];
  for (int i = 0; i < 8; ++i) entries[i] = Room(bytes[i]);
  int got = 0;
  // The datagrams may reach the queue one by one: the first receive waits,
  // later ones take what is queued.
  while (got < 4) {
    // Continues behind the entries already filled: if the first call returns 1, the next starts at
    // entries[1] with room for 7. Entry i therefore matches the i-th datagram sent, however the
    // batches fall.
    const int n = s.ReceiveMany(entries + got, 8 - got);
    ASSERT_GT(n, 0);
    got += n;
  }
  EXPECT_EQ(entries[0].result, 1);
  EXPECT_EQ(bytes[0][0], 7);
  EXPECT_EQ(entries[1].result, win::SOCKET_ERROR);
  EXPECT_EQ(entries[1].error, win::WSAEMSGSIZE) << "two bytes into one: a failed read";
  EXPECT_EQ(entries[2].result, 0) << "empty";
  EXPECT_EQ(entries[3].result, 1);
  EXPECT_EQ(bytes[3][0], 9);
  EXPECT_EQ(win::ntohs(entries[0].peer.sin_port), client.Port());
  EXPECT_EQ(entries[0].local.s_addr, win::htonl(kLoopback)) << "the address the datagram came to";
  EXPECT_EQ(entries[3].local.s_addr, win::htonl(kSecondLoopback));
  // After a batch, PeerAddress() reflects its last entry, here the datagram from the second peer.
  EXPECT_EQ(win::ntohs(s.PeerAddress().sin_port), second.Port()) << "the peer of the last entry";

  // Each reply goes to its entry's peer, from its entry's local address.
  char ok[] = {'o', 'k'};
  win::DatagramEntry replies[2];
  for (int i : {0, 1}) {
    replies[i].buf = ok;
    replies[i].len = 2;
  }
  // Peer and local address are copied as received, already in network order. The local address
  // decides the source of the reply, which the fromAddr checks below confirm for each client.
  replies[0].peer = entries[0].peer;
  replies[0].local = entries[0].local;
  replies[1].peer = entries[3].peer;
  replies[1].local = entries[3].local;
  EXPECT_EQ(s.SendMany(replies, 2), 2);
  const auto first = client.Receive(5000);
  const auto other = second.Receive(5000);
  ASSERT_TRUE(first && other);
  EXPECT_EQ(first->bytes, (Bytes{'o', 'k'}));
  EXPECT_EQ(first->fromAddr, win::htonl(kLoopback));
  EXPECT_EQ(other->fromAddr, win::htonl(kSecondLoopback));
  EXPECT_EQ(other->fromPort, port);
}

TEST_F(UdpServerSocketTest, ALocalAddressThatCannotSendLeavesTheChoiceToTheRoute) {
  UdpServerSocket s;
  ASSERT_NE(OpenOnAPortOfItsOwn(s), 0);
  UdpPeer client;
  char ok[] = {'o'};
  win::DatagramEntry reply;
  reply.buf = ok;
  reply.len = 1;
  reply.peer.sin_family = win::AF_INET;
  reply.peer.sin_port = win::htons(client.Port());
  reply.peer.sin_addr.s_addr = win::htonl(kLoopback);
  reply.local.s_addr = win::htonl(0xC0000201u);  // 192.0.2.1: no address of this machine
  EXPECT_EQ(s.SendMany(&reply, 1), 1);
  const auto got = client.Receive(5000);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->fromAddr, win::htonl(kLoopback));
}

TEST_F(UdpServerSocketTest, BoundToOneAddressEntriesCarryNoLocalAddress) {
  UdpServerSocket s;
  const std::uint16_t port = OpenOnAPortOfItsOwn(s, kLoopback);
  ASSERT_NE(port, 0);
  UdpPeer client;
  ASSERT_TRUE(client.SendTo(port, {1}));
  char byte[1];
  win::DatagramEntry e = Room(byte);
  ASSERT_EQ(s.ReceiveMany(&e, 1), 1);
  EXPECT_EQ(e.result, 1);
  EXPECT_EQ(e.local.s_addr, 0u) << "no control message: the bound address answers";
}

TEST_F(UdpServerSocketTest, StopReceivingEndsAWaitingReceiveAndEveryLaterOne) {
  UdpServerSocket s;
  ASSERT_NE(OpenOnAPortOfItsOwn(s), 0);
  char byte[1];
  win::DatagramEntry e = Room(byte);
  // Starts at a value the check below rejects, so the test passes only if ReceiveMany() stored a
  // positive count.
  std::atomic<int> got{-5};
  std::thread reader([&] { got = s.ReceiveMany(&e, 1); });
  // Nothing makes the reader enter its receive first, so the stop may come before or during the
  // wait; both orders must end the same way.
  s.StopReceiving();
  // The reader writes to e, so the entry may be read only after the join.
  reader.join();
  EXPECT_GE(got.load(), 1);
  EXPECT_EQ(e.result, 0);
  // A result of 0 alone could also be an empty datagram; the unset address family tells the two
  // apart.
  EXPECT_EQ(e.peer.sin_family, 0) << "no sender: the shutdown, not a datagram";
  e = Room(byte);
  EXPECT_GE(s.ReceiveMany(&e, 1), 1) << "does not wait again";
  EXPECT_EQ(e.result, 0);
}

TEST_F(UdpServerSocketTest, TheReceiveBufferIsAtLeastWhatWasAskedUpToTheKernelsCap) {
  UdpServerSocket s;
  ASSERT_NE(OpenOnAPortOfItsOwn(s), 0);
  const int granted = s.SetReceiveBuffer(1 << 20);
  EXPECT_GE(granted, 1 << 20) << "Linux doubles the request (rmem_max permitting)";
  char room[4];
  win::DatagramEntry bad = Room(room);
  // A negative length must fail the whole call with WSAEFAULT, unlike a datagram that is too long,
  // which marks only its own entry.
  bad.len = -1;
  EXPECT_EQ(s.ReceiveMany(&bad, 1), win::SOCKET_ERROR);
  EXPECT_EQ(win::WSAGetLastError(), win::WSAEFAULT);
  // Only one entry lies behind the pointer, so the count has to be refused before the entries are
  // walked.
  EXPECT_EQ(s.ReceiveMany(&bad, win::kMaxDatagramBatch + 1), win::SOCKET_ERROR);
}

TEST_F(UdpServerSocketTest, IoctlsocketKnowsFionbioOnly) {
  UdpServerSocket s;
  ASSERT_EQ(s.Open(0), 0);
  win::u_long on = 1;
  // The argument is valid here, so the error is about the command; the next call reverses this,
  // with a known command and a null argument, and gets WSAEFAULT instead.
  EXPECT_EQ(win::ioctlsocket(s.Handle(), 0x4004667F /* FIONREAD */, &on), win::SOCKET_ERROR);
  EXPECT_EQ(win::WSAGetLastError(), win::WSAEINVAL);
  EXPECT_EQ(win::ioctlsocket(s.Handle(), win::FIONBIO, nullptr), win::SOCKET_ERROR);
  EXPECT_EQ(win::WSAGetLastError(), win::WSAEFAULT);
  // Blocking again: the wait, not the read, reports the empty queue.
  ASSERT_EQ(win::ioctlsocket(s.Handle(), win::FIONBIO, &on), 0);
  // A value of 0 switches blocking mode back on, while the nonzero value above switched it off.
  win::u_long off = 0;
  ASSERT_EQ(win::ioctlsocket(s.Handle(), win::FIONBIO, &off), 0);
  s.SetTimeout(1);
  EXPECT_EQ(s.Wait(), UdpServerSocket::kWaitTimedOut);
}

TEST_F(UdpServerSocketTest, WaitTimesOutWithMinus10) {
  UdpServerSocket s;
  ASSERT_NE(OpenOnAPortOfItsOwn(s), 0);
  // Nothing is sent to this socket, so only the timeout can end the wait.
  s.SetTimeout(1);
  EXPECT_EQ(s.Wait(), UdpServerSocket::kWaitTimedOut);
}

TEST_F(UdpServerSocketTest, WaitOnAClosedSocketFails) {
  UdpServerSocket s;
  ASSERT_EQ(s.Open(0), 0);
  s.Close();
  // A closed socket must give the failure code at once, distinct from the timeout code, so a
  // caller can tell a dead socket from a quiet one.
  EXPECT_EQ(s.Wait(), UdpServerSocket::kWaitFailed);
}

}  // namespace
