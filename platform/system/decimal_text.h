// Interface of the platform layer: code above the layer may include this header.
// A decimal number in a text that other programs read too (an address list,
// a configuration file): digits only, no sign, no blanks, and no leading
// zero ("010", "0661"), which inet_aton, strtol with base 0, the shell and
// many tools read as octal, so that the same text would name another value
// elsewhere. "0" itself is zero.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace win {

// At most `digits` digits and at most max; nothing otherwise.
std::optional<unsigned> ParseDecimalText(std::string_view text, std::size_t digits, unsigned max);

}  // namespace win
