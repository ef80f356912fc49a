// Interface of the platform layer: code above the layer may include this header.
// Numbers and blanks in the texts that people and files give the programs
// (options, configuration lines, scenario values): one reading for all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace win {

// Decimal digits only (no sign, no blanks), at most max; leading zeros are
// allowed. Nothing for an empty text, another character or a larger value
// (however many digits it has: no overflow).
std::optional<unsigned long> ParseDecimal(std::string_view text, unsigned long max);

// Decimal in a text that other programs read too (an address list, a
// configuration file): as ParseDecimal, at most `digits` digits, and no
// leading zero ("010", "0661"), which inet_aton, strtol with base 0, the shell
// and many tools read as octal, so that the same text would name another value
// elsewhere. "0" itself is zero.
std::optional<unsigned> ParseDecimalText(std::string_view text, std::size_t digits, unsigned max);
// Decimal as above, or hexadecimal after "0x" or "0X"; at most max.
std::optional<unsigned long> ParseNumber(std::string_view text, unsigned long max);

// A TCP or UDP port: decimal, 1 to 65535, at most five digits (a host:port
// text names its port once: a run of leading zeros would be a second name
// for it, which libquenlink has never taken).
std::optional<std::uint16_t> ParsePort(std::string_view text);

// "host" or "host:port", split at the last colon: port is defaultPort
// without one; false when the text after the colon is no port (ParsePort).
bool SplitHostPort(std::string_view text, std::uint16_t defaultPort, std::string& host, std::uint16_t& port);

// The text without the blanks (space, tab, CR, LF, FF, VT) at either end.
std::string_view Trim(std::string_view text);

}  // namespace win
