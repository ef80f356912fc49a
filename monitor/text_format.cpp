/*
 * Formats and reads numbers with std::to_chars and std::from_chars, which ignore the locale. The
 * two readers share one pattern: skip blanks, take one sign by hand, read the magnitude and apply
 * the sign last.
 */
#include "monitor/text_format.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

std::size_t SkipBlanks(const std::string& text) {
  // The range from '\t' to '\r' also covers line feed, vertical tab and form feed.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  return i;
}

}  // namespace

std::string FormatFixed(double value, int precision, int width) {
  // Room for the 309 integer digits of the largest double, with about 200 left for decimals.
  char buffer[512];
  std::to_chars_result r{};
  if (std::isfinite(value)) {
    r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  } else {
    // printf prints these as words; from_chars would not read them back.
    const char* word = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    std::string s(word);
    // The comparison guards the unsigned subtraction, which would wrap for a word longer than
    // width.
    return std::string(s.size() < static_cast<std::size_t>(width) ? width - s.size() : 0, ' ') + s;
  }
  // If the number did not fit, the text is empty and just the padding is returned.
  std::string s(buffer, r.ec == std::errc() ? r.ptr : buffer);
  if (s.size() < static_cast<std::size_t>(width)) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string FormatInt(long value) {
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}

double TextToDouble(const std::string& text) {
  std::size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars takes no sign of its own beyond '-', and never reads "+".
  double value = 0.0;
  const char* first = text.data() + i;
  auto r = std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
  // The last test refuses a second sign, so "--5" and "+-5" give 0.
  if (r.ec == std::errc::invalid_argument || r.ptr == first || (r.ptr > first && first[0] == '-')) {
    return 0.0;
  }
  if (r.ec == std::errc::result_out_of_range) value = HUGE_VAL;
  return negative ? -value : value;
}

long TextToLong(const std::string& text) {
  std::size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Tested before multiplying, since signed overflow is undefined. With a 32-bit long, 214748364
    // may still take a 7 but not an 8; the 8 returns the limit.
    if (value > (std::numeric_limits<long>::max() - digit) / 10) {
      return negative ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}
