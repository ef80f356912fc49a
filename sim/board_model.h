// Everything a simulated board is, as plain data that can be copied: the
// chip models and the port-access driver flag. It lives in the board's
// shared segment (sim/board_state.h).
#pragma once

#include <cstdint>
#include <type_traits>

#include "sim/lm75_model.h"
#include "sim/lm78_model.h"
#include "sim/piix4_model.h"

namespace sim {

struct BoardModel {
  std::uint8_t driverPresent;
  Lm78Model lm78;
  Piix4Model smbus;
  Lm75Model lm75[kMaxLm75Slaves];  // free slots have present 0
};
static_assert(std::is_trivially_copyable_v<BoardModel>);

// A board with no slaves, the LM78 at 0x295, the SMBus host at 0xE800 with a
// 1 ms transaction time, and the driver present.
void ResetBoardModel(BoardModel& model);

}  // namespace sim
