// What one scrape learnt from one monitor: the formatter's input.
#pragma once

#include <string>

#include "net/lm_wire.h"

namespace exporter {

struct TargetReading {
  std::string target;  // HOST[:PORT] as listed
  bool up = false;     // Test and Get were both answered within the time-out
  LMSTATUS status{};   // the Test reply (zero-filled where it was short)
  LMDATA data{};       // the Get reply (zero-filled where it was short)
};

}  // namespace exporter
