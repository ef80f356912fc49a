// Scenario files and the SECTION.KEY=VALUE settings of a board. One table of
// keys serves the file, quensim's set and its get.
//
//   [LM78]          PORT IN0..IN6 TEMP FAN1..FAN3 FANDIV   (raw bytes; PORT 16 bits)
//   [SMBUS]         BASE DELAY_MS
//   [LM75:0xNN]     TEMP (degrees C, half steps) RAW (register, 16 bits) PRESENT
//   [DRIVER]        PRESENT
//
// Numbers are decimal or 0x hexadecimal. Sections and keys are matched
// without regard to case. ';' starts a comment anywhere on a line, '#' at its
// start.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/board_model.h"

namespace sim {

// Builds model from the file; false with "FILE:LINE: reason" in error.
bool LoadScenario(const std::string& path, BoardModel& model, std::string& error);

// Applies one setting. A key of an LM75 address without a slave adds one
// (at 25.0 C); PRESENT=0 removes it.
bool ApplySetting(BoardModel& model, std::string_view section, std::string_view key,
                  std::string_view value, std::string& error);

// "SECTION.KEY=VALUE" in the form quensim takes it.
bool ApplyAssignment(BoardModel& model, std::string_view assignment, std::string& error);

// Every setting of the board as (SECTION.KEY, VALUE), in scenario order.
std::vector<std::pair<std::string, std::string>> ListSettings(const BoardModel& model);

}  // namespace sim
