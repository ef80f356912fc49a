// Model of the LM78 behind its ISA index/data port pair: the 7-bit index
// register, the register file, the value RAM window at 0x60..0x7F that moves
// the index on with every data access, and register 0x47 with its read-only
// VID bits.
#pragma once

#include <cstdint>

#include "sim/board.h"

namespace sim {

struct Lm78Model {
  std::uint16_t port;  // index port; data port one above
  std::uint8_t index;
  std::uint8_t regs[128];
};

// Power-on state at the given index port: value RAM 0, configuration 0x08,
// fan divisors 2 (register 0x47 = 0x50).
void Lm78Reset(Lm78Model& chip, std::uint16_t port);

bool Lm78Decodes(const Lm78Model& chip, std::uint16_t port);
// offset 0 is the index port, 1 the data port.
std::uint8_t Lm78Read(Lm78Model& chip, int offset, BoardStats& stats);
void Lm78Write(Lm78Model& chip, int offset, std::uint8_t value);

}  // namespace sim
