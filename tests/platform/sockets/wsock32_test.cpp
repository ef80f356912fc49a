// The Windows Sockets stand-in where its semantics differ from POSIX.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sockets/winsock.h"

namespace {

// Unqualified names here are the Windows ones (the POSIX ones live in the
// global namespace, which these declarations hide).
using win::WSADATA;
using win::SOCKET;
using win::INVALID_SOCKET;
using win::SOCKET_ERROR;
using win::AF_INET;
using win::SOCK_DGRAM;
using win::IPPROTO_UDP;
using win::INADDR_ANY;
using win::INADDR_LOOPBACK;
using win::INADDR_NONE;
using win::SOL_SOCKET;
using win::SO_REUSEADDR;
using win::SO_BROADCAST;
using win::SO_RCVTIMEO;
using win::MAKEWORD;
using win::WSAStartup;
using win::WSACleanup;
using win::WSAGetLastError;
using win::socket;
using win::closesocket;
using win::bind;
using win::sendto;
using win::recvfrom;
using win::recv;
using win::select;
using win::setsockopt;
using win::htons;
using win::htonl;
using win::ntohl;
using win::inet_addr;
using win::inet_ntoa;
using win::gethostbyname;
using win::gethostname;
using win::sockaddr;
using win::sockaddr_in;
using win::in_addr;
using win::hostent;
using win::fd_set;
using win::timeval;
using win::u_short;
using win::u_long;
using win::FdZero;
using win::FdSet;
using win::FdIsSet;
using win::WSANOTINITIALISED;
using win::WSAVERNOTSUPPORTED;
using win::WSAEMSGSIZE;
using win::WSAEFAULT;
using win::WSAEINVAL;
using win::WSAENOTSOCK;
using win::WSAEADDRINUSE;
using win::WSAENOPROTOOPT;

// Gives a test one start-up before its body and takes it back afterwards. Tests that need a count
// of zero can't use this fixture.
class Wsock32Test : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data_), 0); }
  // Fails if the test body already used up the fixture's start-up with a cleanup of its own.
  void TearDown() override { EXPECT_EQ(WSACleanup(), 0); }

  // A UDP socket bound to 127.0.0.1 on a port the system picks.
  SOCKET BoundUdp(u_short& port) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // a socket.
    EXPECT_NE(s, INVALID_SOCKET);
    // The search starts at 20000 plus the test seed modulo 20000, so between 20000 and 39999: seed
    // 45678 gives 25678. A port in use moves it on to the next number, with the same socket.
    for (u_short p = static_cast<u_short>(20000 + (::testing::UnitTest::GetInstance()->random_seed() % 20000));
         ; ++p) {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(p);
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        port = p;
        return s;
      }
      EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    }
  }
  static sockaddr_in Loopback(u_short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }
  static bool Readable(SOCKET s, long usec) {
    // Built anew on each call because select removes handles that aren't ready from the set it is
    // given.
    fd_set set;
    FdZero(set);
    FdSet(s, set);
    // The whole limit goes in as microseconds, so 2000000 is two seconds. It is an upper bound:
    // select returns as soon as a datagram is there.
    timeval t{0, usec};
    return select(0, &set, nullptr, nullptr, &t) == 1 && FdIsSet(s, set);
  }

  WSADATA data_;
};

// Uses no fixture, since the first calls need a start-up count of zero. The count then goes 1, 2,
// 1, 0, and the last cleanup must fail.
TEST(Wsock32StartupTest, CallsNeedAStartupAndCleanupsAreCounted) {
  EXPECT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
  WSADATA d;
  // A refused version must not count as a start-up; otherwise the third cleanup below would
  // succeed.
  EXPECT_EQ(WSAStartup(MAKEWORD(1, 0), &d), WSAVERNOTSUPPORTED);
  ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &d), 0);
  EXPECT_EQ(d.wVersion, 0x0101);
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &d), 0);
  EXPECT_EQ(WSACleanup(), 0);
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);  // one start-up still holds
  EXPECT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(closesocket(s), 0);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
}

TEST_F(Wsock32Test, DatagramLongerThanTheBufferFailsAndIsGone) {
  u_short port = 0;
  const SOCKET server = BoundUdp(port);
  const SOCKET client = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  const sockaddr_in to = Loopback(port);
  // Against a buffer of three bytes these are one too long, one exact fit, one empty and one
  // short. The reads below expect them in this order.
  const std::string datagrams[] = {"abcdef", "xyz", "", "12"};
  for (const std::string& d : datagrams) {
    ASSERT_EQ(sendto(client, d.data(), static_cast<int>(d.size()), 0, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to),
              static_cast<int>(d.size()));
  }
  char buf[3];
  sockaddr_in from{};
  // Holds the buffer size on entry and the address size on return, so it must be set before the
  // call.
  int fromLen = sizeof from;
  // Waiting with a limit before a read makes a lost datagram fail the test instead of blocking it
  // for good.
  ASSERT_TRUE(Readable(server, 2000000));
  EXPECT_EQ(recvfrom(server, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
  EXPECT_EQ(from.sin_family, AF_INET) << "the sender is reported also for a failed read";
  ASSERT_TRUE(Readable(server, 2000000));
  EXPECT_EQ(recvfrom(server, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen), 3);
  EXPECT_EQ(std::string(buf, 3), "xyz") << "the long datagram was discarded";
  ASSERT_TRUE(Readable(server, 2000000));
  // Zero is a valid length here, not an error or the end of a connection, and the empty datagram
  // still made the socket readable.
  EXPECT_EQ(recv(server, buf, sizeof buf, 0), 0);  // the empty datagram
  ASSERT_TRUE(Readable(server, 2000000));
  EXPECT_EQ(recv(server, buf, sizeof buf, 0), 2);
  // A sockaddr_in takes 16 bytes. The queue is empty by now, so the length must be refused before
  // the call waits for data, or the test would hang.
  int tooSmall = 8;
  EXPECT_EQ(recvfrom(server, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &tooSmall), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  closesocket(client);
  closesocket(server);
}

TEST_F(Wsock32Test, SelectCountsReadyHandlesAndKeepsOnlyThem) {
  u_short portA = 0, portB = 0;
  const SOCKET a = BoundUdp(portA);
  const SOCKET b = BoundUdp(portB);
  fd_set set;
  FdZero(set);
  FdSet(a, set);
  FdSet(b, set);
  // The Windows set is a list with a count, so a handle added twice without a check would be
  // counted twice.
  FdSet(a, set);  // once only
  EXPECT_EQ(set.fd_count, 2u);
  // A zero limit makes select poll and return at once.
  timeval none{0, 0};
  EXPECT_EQ(select(0, &set, nullptr, nullptr, &none), 0);
  const sockaddr_in to = Loopback(portB);
  // Sent from a to the port of b, so b alone becomes readable.
  ASSERT_EQ(sendto(a, "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
  // The select above found nothing ready and emptied the set, so both handles go in again.
  FdZero(set);
  FdSet(a, set);
  FdSet(b, set);
  timeval limit{5, 0};
  EXPECT_EQ(select(0, &set, nullptr, nullptr, &limit), 1);
  EXPECT_EQ(set.fd_count, 1u);
  EXPECT_FALSE(FdIsSet(a, set));
  EXPECT_TRUE(FdIsSet(b, set));
  fd_set writable;
  FdZero(writable);
  FdSet(a, writable);
  // An idle datagram socket has room to send, so it is writable without any wait.
  EXPECT_EQ(select(0, nullptr, &writable, nullptr, &none), 1);
  // POSIX would take a call without sets as a plain sleep; Windows refuses it.
  EXPECT_EQ(select(0, nullptr, nullptr, nullptr, &none), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
  closesocket(a);
  closesocket(b);
}

// In POSIX 0 is an ordinary descriptor, usually standard input, so it must not reach the system
// calls as a socket.
TEST_F(Wsock32Test, HandleZeroIsNeverASocket) {
  EXPECT_EQ(closesocket(0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  fd_set set;
  FdZero(set);
  // Adding the handle reports nothing; the error appears when select looks at it.
  FdSet(0, set);
  timeval none{0, 0};
  EXPECT_EQ(select(0, &set, nullptr, nullptr, &none), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(sendto(0, "x", 1, 0, nullptr, 0), SOCKET_ERROR);
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  EXPECT_NE(s, 0u);
  closesocket(s);
  // No socket is opened between the two closes, so the number can't have been given out again.
  EXPECT_EQ(closesocket(s), SOCKET_ERROR) << "closed once only";
}

TEST_F(Wsock32Test, BindReportsAPortInUse) {
  u_short port = 0;
  const SOCKET first = BoundUdp(port);
  const SOCKET second = socket(AF_INET, SOCK_DGRAM, 0);
  const sockaddr_in any{AF_INET, htons(port), {htonl(INADDR_ANY)}, {}};
  EXPECT_EQ(bind(second, reinterpret_cast<const sockaddr*>(&any), sizeof any), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
  // The port is still taken, yet the short length is what gets reported, so it must be checked
  // before the address is tried.
  EXPECT_EQ(bind(second, reinterpret_cast<const sockaddr*>(&any), 8), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
  closesocket(first);
  closesocket(second);
}

TEST_F(Wsock32Test, SetsockoptTakesTheWindowsLevelsAndNames) {
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on), 0);
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on), 0);
  // Windows takes this timeout as a count of milliseconds, where POSIX takes a timeval.
  const unsigned ms = 250;
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms), 0);
  EXPECT_EQ(setsockopt(s, SOL_SOCKET, 0x7777, reinterpret_cast<const char*>(&on), sizeof on), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOPROTOOPT);
  // On Linux, level 1 with option 2 is SO_REUSEADDR. Such a pair must be refused, not handed on as
  // it stands.
  EXPECT_EQ(setsockopt(s, 1 /* the Linux SOL_SOCKET */, 2, reinterpret_cast<const char*>(&on), sizeof on),
            SOCKET_ERROR);
  closesocket(s);
}

TEST_F(Wsock32Test, AddressTextsConvertBothWays) {
  struct Case {
    const char* text;
    u_long hostOrder;
  } cases[] = {
      {"127.0.0.1", 0x7f000001u}, {"10.1.2.3", 0x0a010203u}, {"0x7f.1", 0x7f000001u},
      {"1.2.3", 0x01020003u},     {"", INADDR_NONE},         {"1.2.3.256", INADDR_NONE},
      {"a.b.c.d", INADDR_NONE},   {"1.2.3.4.5", INADDR_NONE}, {"255.255.255.255", INADDR_NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(ntohl(inet_addr(c.text)), c.hostOrder) << "'" << c.text << "'";
  EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
  in_addr a{htonl(0xc0a80a01u)};
  EXPECT_STREQ(inet_ntoa(a), "192.168.10.1");
  // Holds on a little-endian host, where the two bytes change places.
  EXPECT_EQ(htons(0x1234), 0x3412);
  EXPECT_EQ(ntohl(htonl(0x01020304u)), 0x01020304u);
}

TEST_F(Wsock32Test, ResolverRecordsHaveTheWindowsShape) {
  hostent* h = gethostbyname("localhost");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->h_addrtype, AF_INET);
  EXPECT_EQ(h->h_length, 4);
  ASSERT_NE(h->h_addr_list[0], nullptr);
  in_addr first;
  // The list entries are char pointers, so the four bytes are copied out rather than read through
  // a cast.
  std::memcpy(&first.s_addr, h->h_addr_list[0], 4);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix; any
  // 127.x.x.x address will do.
  EXPECT_EQ(std::string(inet_ntoa(first)).rfind("127.", 0), 0u);
  h = gethostbyname("127.0.0.7");
  ASSERT_NE(h, nullptr);
  std::memcpy(&first.s_addr, h->h_addr_list[0], 4);
  EXPECT_STREQ(inet_ntoa(first), "127.0.0.7");
  char name[256];
  EXPECT_EQ(gethostname(name, sizeof name), 0);
  // One byte has no room for a name and its ending NUL.
  EXPECT_EQ(gethostname(name, 1), SOCKET_ERROR);
}

}  // namespace
