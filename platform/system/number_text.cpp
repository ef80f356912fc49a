/*
 * Reads bounded numbers out of text. The number readers all end in ParseDigits, which refuses an
 * empty text, a bad digit or a value above the caller's maximum; the wrappers add their own limits
 * on length, prefix or zero. SplitHostPort relies on ParsePort for the part after the colon.
 */
#include "platform/system/number_text.h"

namespace win {

namespace {

int DigitValue(char c, unsigned base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<unsigned long> ParseDigits(std::string_view text, unsigned base, unsigned long max) {
  if (text.empty()) return std::nullopt;
  unsigned long value = 0;
  for (const char c : text) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    // value * base + digit > max, asked without overflowing
    const auto d = static_cast<unsigned long>(digit);
    // With base 10 and max 65535, value 6553 accepts digit 5, as (65535 - 5) / 10 is 6553, but
    // refuses 6, which gives 6552. Testing d first keeps max - d from wrapping.
    if (d > max || value > (max - d) / base) return std::nullopt;
    value = value * base + static_cast<unsigned long>(digit);
  }
  return value;
}

}  // namespace

std::optional<unsigned long> ParseDecimal(std::string_view text, unsigned long max) {
  return ParseDigits(text, 10, max);
}

std::optional<unsigned long> ParseNumber(std::string_view text, unsigned long max) {
  // A bare "0x" goes to the decimal reader, which fails on the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseDigits(text.substr(2), 16, max);
  }
  return ParseDigits(text, 10, max);
}

std::optional<unsigned> ParseDecimalText(std::string_view text, std::size_t digits, unsigned max) {
  if (text.size() > digits || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  const std::optional<unsigned long> value = ParseDecimal(text, max);
  if (!value) return std::nullopt;
  // The cast loses nothing: the value is at most max, itself an unsigned.
  return static_cast<unsigned>(*value);
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
  if (text.size() > 5) return std::nullopt;
  const std::optional<unsigned long> value = ParseDecimal(text, 65535);
  if (!value || *value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

bool SplitHostPort(std::string_view text, std::uint16_t defaultPort, std::string& host, std::uint16_t& port) {
  const std::size_t colon = text.rfind(':');
  host = std::string(text.substr(0, colon));
  // Set before the port is parsed, so a false return leaves defaultPort here.
  port = defaultPort;
  if (colon == std::string_view::npos) return true;
  const std::optional<std::uint16_t> given = ParsePort(text.substr(colon + 1));
  if (given) port = *given;
  return given.has_value();
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace win
