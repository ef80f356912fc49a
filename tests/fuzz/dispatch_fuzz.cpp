// Fuzzes the server's dispatch: any datagram against any monitor state. The
// first bytes choose the state; the rest is the datagram. Checks what must
// hold whatever arrives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "net/dispatch.h"

// One input drives both steps of a request: PlanRequest turns datagram and state into a plan, and
// BuildReply turns that plan into bytes, once with the action done and once with it failed. A
// broken rule ends in abort, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MonitorState state;
  int* fields[] = {&state.running, &state.warning,  &state.taskBar,    &state.style,      &state.iconic,
                   &state.topMost, &state.noSave,   &state.warnDialog, &state.highMonitor};
  std::size_t used = 0;
  for (int* f : fields) {
    // With 4-byte ints, 10 bytes of input set two fields and leave a 2-byte datagram.
    if (used + sizeof(int) > size) break;
    std::memcpy(f, data + used, sizeof(int));
    used += sizeof(int);
  }
  const std::uint8_t* datagram = data + used;
  const std::size_t length = size - used;
  const DispatchPlan plan = PlanRequest(datagram, length, state);
  // The length is tested first, since datagram[0] exists only if there is a byte. A single byte
  // from 0 to 5 must get a reply, anything else neither reply nor action.
  if (length != 1 || static_cast<signed char>(datagram[0]) < 0 || datagram[0] > 5) {
    if (plan.reply != ReplyKind::None || plan.action != ServerAction::None) std::abort();
  } else if (plan.reply == ReplyKind::None) {
    std::abort();
  }
  LMDATA snapshot;
  // The filler makes a data reply that was not copied from snapshot show up in the memcmp below.
  std::memset(&snapshot, 0x5A, sizeof snapshot);
  unsigned char out[sizeof(LMDATA)];
  for (bool failed : {false, true}) {
    const std::size_t n = BuildReply(plan, failed, state, snapshot, out);
    switch (plan.reply) {
      case ReplyKind::None:
        if (n != 0) std::abort();
        break;
      case ReplyKind::Data:
        if (n != sizeof(LMDATA) || std::memcmp(out, &snapshot, n) != 0) std::abort();
        break;
      case ReplyKind::Status:
        if (n != sizeof(LMSTATUS) || std::memcmp(out, "1.50", 5) != 0) std::abort();
        if (out[5] != 0 && out[5] != 255) std::abort();
        if (out[5] == 255 && !(failed && (plan.action == ServerAction::Resume || plan.action == ServerAction::Pause))) {
          std::abort();
        }
        break;
    }
  }
  return 0;
}
