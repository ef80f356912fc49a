// The server's handling of one datagram as pure functions: what to do and
// what to answer, from the datagram and the monitor's state alone. The server
// thread (net/server_thread.cpp) performs the action between the two steps,
// so that the status record shows the state after the command.
#pragma once

#include <cstddef>

#include "net/lm_wire.h"

// The monitor state that LMSTATUS reports, each value read once (single
// 32-bit values; the record carries their low bytes).
struct MonitorState {
  int running = 0;      // 1 measuring, 0 paused
  int warning = 0;      // the warning state (1, or AnimeDebug)
  int taskBar = 0;
  int style = 0;
  int iconic = 0;
  int topMost = 0;
  int noSave = 0;
  int warnDialog = 0;
  int highMonitor = 0;
};

enum class ServerAction {
  None,
  Resume,          // code 2 while paused
  Pause,           // code 3 while running
  HighMonitorOff,  // code 4 while HighMonitor is on
  HighMonitorOn,   // code 5 while HighMonitor is off
};

enum class ReplyKind {
  None,    // no request: empty, longer than one byte, or a code outside 0 to 5
  Data,    // LMDATA, the readings snapshot unchanged
  Status,  // LMSTATUS, built after the action
};

struct DispatchPlan {
  ReplyKind reply = ReplyKind::None;
  ServerAction action = ServerAction::None;
};

// The first step: a request is exactly one byte with a code from 0 to 5.
DispatchPlan PlanRequest(const unsigned char* datagram, std::size_t length, const MonitorState& before);

// BuildStatus: the version text, then the low bytes of the state; Result as given.
LMSTATUS BuildStatus(const MonitorState& after, unsigned char result);

// The second step: the reply's bytes into out; returns their count (0 for
// ReplyKind::None). actionFailed: a Resume or Pause that could not switch
// (Result 255); a failed priority change still answers Result 0.
std::size_t BuildReply(const DispatchPlan& plan, bool actionFailed, const MonitorState& after,
                       const LMDATA& data, unsigned char (&out)[sizeof(LMDATA)]);
