// The pieces of the backend's sentences: lists of names, and what libsensors
// found instead of a missing chip.
#pragma once

#include <string>
#include <vector>

namespace hwmon {

// "a, b, c"; "nothing" for an empty list.
std::string JoinText(const std::vector<std::string>& items);
// "libsensors found lm75-i2c-0-49, lm78-isa-0290" or "libsensors found no chip at all".
std::string FoundText(const std::vector<std::string>& chips);

}  // namespace hwmon
