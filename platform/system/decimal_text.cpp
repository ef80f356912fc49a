/*
 * Checks length and leading zero first, then lets std::from_chars convert the digits.
 */
#include "platform/system/decimal_text.h"

#include <charconv>

namespace win {

std::optional<unsigned> ParseDecimalText(std::string_view text, std::size_t digits, unsigned max) {
  if (text.empty() || text.size() > digits || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so "12a" is caught by end alone.
  if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

}  // namespace win
