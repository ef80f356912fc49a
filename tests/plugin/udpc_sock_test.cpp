// UDPCSock's parts that need no socket library.
#include <gtest/gtest.h>

#include "plugin/quenlink.h"

namespace {

TEST(UdpcSockTest, TimeoutSplitsIntoSecondsAndMicroseconds) {
  struct Case {
    unsigned int ms, sec, usec;
  } cases[] = {{1500, 1, 500000}, {999, 0, 999000}, {1000, 1, 0}, {0, 0, 0}, {4294967295u, 4294967, 295000}};
  for (const Case& c : cases) {
    UDPCSock s;
    s.SetTimeout(c.ms);
    EXPECT_EQ(s.m_TimeoutSec, c.sec) << c.ms;
    EXPECT_EQ(s.m_TimeoutUsec, c.usec) << c.ms;
  }
}

TEST(UdpcSockTest, ConstructedClosedAndAssignmentCopiesEveryMember) {
  UDPCSock a;
  EXPECT_EQ(a.m_Socket, 0u);
  EXPECT_EQ(a.m_AddrLen, 16);
  a.m_Socket = 0;  // assignment below must not close anything
  a.m_ServerAddr.sin_port = 0x1234;
  a.m_LastPeer = 0x0100007f;
  a.SetTimeout(2500);
  UDPCSock b;
  b = a;
  EXPECT_EQ(b.m_ServerAddr.sin_port, 0x1234);
  EXPECT_EQ(b.m_LastPeer, 0x0100007fu);
  EXPECT_EQ(b.m_TimeoutSec, 2u);
  EXPECT_EQ(b.m_TimeoutUsec, 500000u);
}

TEST(UdpcSockTest, CommandsWithoutALoadReturn0AtOnce) {
  // No socket library beside this test program: Create fails at the load and
  // every command is 0 without touching the table.
  QUENLINK link;
  EXPECT_EQ(link.Create("127.0.0.1"), 0);
  EXPECT_EQ(WS32LIB_GetLoadCount(), 0u);
  LMSTATUS status;
  EXPECT_EQ(link.Test(status, 0), 0);  // even without a time-out
  link.Destroy();
}

}  // namespace
