/*
 * Plans and answers one datagram without touching the monitor itself. PlanRequest picks the reply
 * and an action from the state before the command; the caller performs the action and passes the
 * same plan, with the new state, to BuildReply, which fills the record and reports its size.
 */
#include "net/dispatch.h"

#include <cstring>
#include <string_view>

#include "quentor_version.h"

// The wire carries the program's version; the public header spells it out so
// that it needs no generated file, and the build keeps the two the same.
static_assert(std::string_view(LM_VERSION_TEXT) == QUENTOR_VERSION_TEXT,
              "LM_VERSION_TEXT in net/lm_wire.h must match project(VERSION) in CMakeLists.txt");

DispatchPlan PlanRequest(const unsigned char* datagram, std::size_t length, const MonitorState& before) {
  DispatchPlan plan;
  if (datagram == nullptr || length != 1) return plan;
  switch (static_cast<signed char>(datagram[0])) {
    case static_cast<signed char>(LmCommand::Test):
      plan.reply = ReplyKind::Status;
      break;
    case static_cast<signed char>(LmCommand::Get):
      plan.reply = ReplyKind::Data;
      break;
    case static_cast<signed char>(LmCommand::Start):
      plan.reply = ReplyKind::Status;
      // An action is planned only when it would change something. A repeated Start is still
      // answered with a status, and with no action planned its Result stays LM_RESULT_OK.
      if (before.running == 0) plan.action = ServerAction::Resume;
      break;
    case static_cast<signed char>(LmCommand::Stop):
      plan.reply = ReplyKind::Status;
      if (before.running != 0) plan.action = ServerAction::Pause;
      break;
    case static_cast<signed char>(LmCommand::Low):
      plan.reply = ReplyKind::Status;
      if (before.highMonitor != 0) plan.action = ServerAction::HighMonitorOff;
      break;
    case static_cast<signed char>(LmCommand::High):
      plan.reply = ReplyKind::Status;
      if (before.highMonitor == 0) plan.action = ServerAction::HighMonitorOn;
      break;
    default:
      break;
  }
  return plan;
}

LMSTATUS BuildStatus(const MonitorState& after, unsigned char result) {
  LMSTATUS s;
  // Copies five bytes, the zero byte included; the size assertion in net/lm_wire.h keeps this from
  // reading past the text.
  std::memcpy(s.Version, LM_VERSION_TEXT, sizeof s.Version);
  s.Result = result;
  // The casts keep only the low byte, so a state value of 256 would be sent as 0.
  s.Running = static_cast<unsigned char>(after.running);
  s.Warning = static_cast<unsigned char>(after.warning);
  s.TaskBar = static_cast<unsigned char>(after.taskBar);
  s.Style = static_cast<unsigned char>(after.style);
  s.Iconic = static_cast<unsigned char>(after.iconic);
  s.TopMost = static_cast<unsigned char>(after.topMost);
  s.NoSave = static_cast<unsigned char>(after.noSave);
  s.WarnDialog = static_cast<unsigned char>(after.warnDialog);
  s.HighMonitor = static_cast<unsigned char>(after.highMonitor);
  return s;
}

// The buffer has the size of LMDATA, 104 bytes, which also holds the 15 bytes of LMSTATUS. Send
// only the returned count: the bytes behind a status are left as they were.
std::size_t BuildReply(const DispatchPlan& plan, bool actionFailed, const MonitorState& after,
                       const LMDATA& data, unsigned char (&out)[sizeof(LMDATA)]) {
  switch (plan.reply) {
    case ReplyKind::Data:
      std::memcpy(out, &data, sizeof data);
      return sizeof data;
    case ReplyKind::Status: {
      // The planned action is checked too, because a failed priority change must not turn into
      // LM_RESULT_FAILED.
      const bool switchFailed =
          actionFailed && (plan.action == ServerAction::Resume || plan.action == ServerAction::Pause);
      const LMSTATUS s = BuildStatus(after, switchFailed ? LM_RESULT_FAILED : LM_RESULT_OK);
      std::memcpy(out, &s, sizeof s);
      return sizeof s;
    }
    case ReplyKind::None:
      break;
  }
  return 0;
}
