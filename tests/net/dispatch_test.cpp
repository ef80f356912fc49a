// The server's dispatch as a table: datagram and state in, action and reply out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/dispatch.h"

namespace {

// Follows a request through the server without a socket: PlanRequest chooses reply and action from
// the datagram and the state before it, and BuildReply then writes the bytes from that plan, the
// outcome of the action and the state after it. BuildStatus is also checked alone, byte by byte,
// since clients depend on the layout. State sets only the two fields that planning is tested on
// and leaves the rest at their defaults.
MonitorState State(int running, int highMonitor) {
  MonitorState s;
  s.running = running;
  s.highMonitor = highMonitor;
  return s;
}

struct PlanCase {
  // A vector, so that the length is part of the case: {0, 0} begins with a valid code but is
  // refused for its two bytes.
  std::vector<unsigned char> datagram;
  int running;
  int highMonitor;
  ReplyKind reply;
  ServerAction action;
};

TEST(StatusDispatchTest, PlansEachRequestFromTheStateBeforeIt) {
  const PlanCase cases[] = {
      {{0}, 1, 0, ReplyKind::Status, ServerAction::None},
      {{1}, 1, 0, ReplyKind::Data, ServerAction::None},
      {{1}, 0, 1, ReplyKind::Data, ServerAction::None},  // paused: the stored snapshot
      {{2}, 0, 0, ReplyKind::Status, ServerAction::Resume},
      {{2}, 1, 0, ReplyKind::Status, ServerAction::None},   // already running
      {{3}, 1, 0, ReplyKind::Status, ServerAction::Pause},
      {{3}, 0, 0, ReplyKind::Status, ServerAction::None},   // already paused
      {{4}, 1, 1, ReplyKind::Status, ServerAction::HighMonitorOff},
      {{4}, 1, 7, ReplyKind::Status, ServerAction::HighMonitorOff},  // any nonzero is on
      {{4}, 1, 0, ReplyKind::Status, ServerAction::None},
      {{5}, 1, 0, ReplyKind::Status, ServerAction::HighMonitorOn},
      {{5}, 1, 1, ReplyKind::Status, ServerAction::None},
      // No request: codes 6 and up, 128 and up (negative), empty or longer datagrams.
      {{6}, 1, 0, ReplyKind::None, ServerAction::None},
      {{127}, 1, 0, ReplyKind::None, ServerAction::None},
      {{128}, 1, 0, ReplyKind::None, ServerAction::None},
      {{255}, 0, 0, ReplyKind::None, ServerAction::None},
      {{}, 0, 0, ReplyKind::None, ServerAction::None},
      {{0, 0}, 1, 0, ReplyKind::None, ServerAction::None},
      {{2, 2}, 0, 0, ReplyKind::None, ServerAction::None},
  };
  for (const PlanCase& c : cases) {
    // An empty datagram is shown as -1, because reading its first element would be undefined.
    SCOPED_TRACE(testing::Message() << "datagram of " << c.datagram.size() << " bytes, first "
                                    << (c.datagram.empty() ? -1 : c.datagram[0]) << ", running "
                                    << c.running << ", HighMonitor " << c.highMonitor);
    // For the empty case data() may be null, so PlanRequest has to check the length before it
    // reads the code.
    const DispatchPlan plan = PlanRequest(c.datagram.data(), c.datagram.size(), State(c.running, c.highMonitor));
    EXPECT_EQ(plan.reply, c.reply);
    EXPECT_EQ(plan.action, c.action);
  }
}

TEST(StatusDispatchTest, StatusCarriesVersionAndTheLowBytesOfTheState) {
  MonitorState s;
  s.running = 1;
  s.warning = 0x101;  // AnimeDebug may be any integer: its low byte travels
  s.taskBar = 1;
  s.style = 0x202;
  s.iconic = 3;
  s.topMost = 4;
  s.noSave = 5;
  s.warnDialog = 6;
  s.highMonitor = -1;
  const LMSTATUS st = BuildStatus(s, LM_RESULT_FAILED);
  // Four version characters and a zero, the result at byte 5, then the nine state fields from
  // running to highMonitor. Each keeps its low byte: 0x101 becomes 1, 0x202 becomes 2 and -1
  // becomes 255.
  const unsigned char expected[15] = {'1', '.', '5', '0', 0, 255, 1, 1, 1, 2, 3, 4, 5, 6, 255};
  unsigned char bytes[15];
  std::memcpy(bytes, &st, sizeof bytes);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
}

TEST(StatusDispatchTest, ReplyBytesAndResultFollowTheActionOutcome) {
  // Zeroed first, because only the four characters are copied, without a terminator; the check for
  // four zero bytes after them relies on it.
  LMDATA data{};
  std::memcpy(data.CPU, "45.5", 4);
  MonitorState after = State(0, 1);
  // Sized for the data reply of 104 bytes, the longest one; a status needs only 15.
  unsigned char out[sizeof(LMDATA)];
  struct Case {
    DispatchPlan plan;
    bool failed;
    std::size_t size;
    int result;  // -1: not a status
  };
  const Case cases[] = {
      {{ReplyKind::None, ServerAction::None}, false, 0, -1},
      {{ReplyKind::Data, ServerAction::None}, false, 104, -1},
      {{ReplyKind::Status, ServerAction::None}, false, 15, 0},
      {{ReplyKind::Status, ServerAction::Resume}, true, 15, 255},
      {{ReplyKind::Status, ServerAction::Pause}, true, 15, 255},
      {{ReplyKind::Status, ServerAction::Pause}, false, 15, 0},
      // A refused priority change is reported on the monitor's screen only.
      {{ReplyKind::Status, ServerAction::HighMonitorOn}, true, 15, 0},
      {{ReplyKind::Status, ServerAction::HighMonitorOff}, true, 15, 0},
  };
  for (const Case& c : cases) {
    // Overwrites what the previous case left, so that old bytes cannot pass for a fresh reply.
    std::memset(out, 0xEE, sizeof out);
    const std::size_t n = BuildReply(c.plan, c.failed, after, data, out);
    ASSERT_EQ(n, c.size);
    if (c.size == sizeof(LMDATA)) {
      EXPECT_EQ(0, std::memcmp(out, &data, sizeof data));
      EXPECT_EQ(0, std::memcmp(out, "45.5\0\0\0\0", 8));  // four characters, four zero bytes
    }
    if (c.result >= 0) {
      EXPECT_EQ(out[5], c.result);
      EXPECT_EQ(out[6], 0);   // Running after the action
      EXPECT_EQ(out[14], 1);  // HighMonitor after the action
    }
  }
}

}  // namespace
