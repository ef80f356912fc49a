/*
 * Builds JSON objects from the wire records by joining strings. ReadingsJson and StatusJson both
 * start with the time from Rfc3339Utc and the booleans from StateMembers, then walk the field
 * tables. Member quotes the name but inserts the value as it is, so a value must already be valid
 * JSON: texts pass through Quoted first, and readings through JsonNumber, which lets only
 * well-formed numbers out unquoted.
 */
#include "tools/quenctl_json.h"

#include <cstdio>
#include <ctime>

#include "tools/quenctl_records.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from at; returns how many.
std::size_t Digits(std::string_view text, std::size_t at) {
  std::size_t n = 0;
  while (at + n < text.size() && IsDigit(text[at + n])) ++n;
  return n;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Member(std::string_view name, std::string_view value) { return Quoted(name) + ":" + std::string(value); }

// Whether the monitor measures and whether it warns: the same two members,
// spelt as the record spells them and as booleans, in both objects.
std::string StateMembers(const LMSTATUS& status) {
  return "," + Member("Running", status.Running != 0 ? "true" : "false") + "," +
         Member("Warning", status.Warning != 0 ? "true" : "false");
}

}  // namespace

std::optional<std::string_view> JsonNumber(std::string_view text) {
  // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
  std::size_t at = 0;
  if (at < text.size() && text[at] == '-') ++at;
  const std::size_t whole = Digits(text, at);
  // JSON allows no leading zeros: "052" has three whole digits starting with 0 and is refused,
  // while "0.5" has just one and passes.
  if (whole == 0 || (whole > 1 && text[at] == '0')) return std::nullopt;
  at += whole;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction = Digits(text, at + 1);
    if (fraction == 0) return std::nullopt;
    at += 1 + fraction;
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponent = Digits(text, at);
    if (exponent == 0) return std::nullopt;
    at += exponent;
  }
  // Anything left over, such as the C in "52.5C", makes the text no number.
  if (at != text.size()) return std::nullopt;
  return text;
}

std::string Rfc3339Utc(AnswerTime at) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  // Division truncates towards zero, so times before 1970 need rounding down: for ms = -1 the
  // quotient is 0 and the remainder -1, which gives second -1 here and 999 milliseconds below.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  const int millis = static_cast<int>(((ms % 1000) + 1000) % 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[80];  // room for any int the fields could hold
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return text;
}

std::string ReadingsJson(const LMDATA& data, const LMSTATUS& status, AnswerTime at) {
  std::string out = "{" + Member("time", Quoted(Rfc3339Utc(at))) + StateMembers(status);
  for (const ReadingField& r : kReadingFields) {
    const auto number = JsonNumber(FieldText(data.*r.field));
    out += "," + Member(r.name, number ? *number : "null");
  }
  return out + "}";
}

std::string StatusJson(const LMSTATUS& status, AnswerTime at) {
  std::string out = "{" + Member("time", Quoted(Rfc3339Utc(at))) + StateMembers(status);
  out += "," + Member("Version", Quoted(FieldText(status.Version)));
  out += "," + Member("Result", std::to_string(status.Result));
  for (const StatusField& b : kStatusFields) {
    // These three were already written above, and a second copy would repeat a name within the
    // object.
    if (b.field == &LMSTATUS::Result || b.field == &LMSTATUS::Running || b.field == &LMSTATUS::Warning) continue;
    out += "," + Member(b.name, std::to_string(status.*b.field));
  }
  return out + "}";
}
