// The layout of a board's shared segment. The creator writes magic last,
// under an exclusive flock of the segment, after everything else.
#pragma once

#include <cstdint>
#include <pthread.h>

#include "sim/board.h"
#include "sim/board_model.h"

namespace sim {

constexpr std::uint32_t kBoardMagic = 0x51534D42;  // "QSMB"
constexpr std::uint32_t kBoardLayout = 2;
constexpr int kScenarioPathMax = 4096;

struct BoardState {
  std::uint32_t magic;
  std::uint32_t layout;
  pthread_mutex_t lock;  // robust and process-shared: one port access at a time
  char scenarioPath[kScenarioPathMax];
  BoardModel model;
  BoardStats stats;
};

}  // namespace sim
