#include "graph/reading_text.h"

#include <charconv>

#include "tools/quenctl_records.h"

namespace graph {

std::optional<float> ReadNumber(std::string_view text) {
  // from_chars also takes "inf", "nan" and exponents; the monitor writes
  // none of them, so only signs, digits and one point are let through.
  bool digit = false;
  int points = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.') {
      ++points;
    } else if (c != '-' || i != 0) {
      return std::nullopt;
    }
  }
  if (!digit || points > 1) return std::nullopt;
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string FormatReading(double value, int decimals) {
  char text[48];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return r.ec == std::errc() ? std::string(text, r.ptr) : std::string();
}

RecordCheck ReadRecord(const LMDATA& data, Sample& sample) {
  std::array<float, kSeriesCount> values;
  values.fill(std::nanf(""));
  int empty = 0;
  for (const ReadingField& f : kReadingFields) {
    const char(&field)[LM_FIELD_SIZE] = data.*f.field;
    // Every field of a monitor's record ends in a zero byte (7 characters at most).
    if (field[LM_FIELD_SIZE - 1] != '\0') return RecordCheck::Foreign;
    const std::string_view text = FieldText(field);
    const std::size_t series = SeriesIndex(f.name);
    if (series >= kSeriesCount) return RecordCheck::Foreign;
    if (text.empty()) {
      ++empty;
    } else if (text != "*") {
      const std::optional<float> v = ReadNumber(text);
      if (!v) return RecordCheck::Foreign;
      values[series] = *v;
    }
  }
  if (empty == static_cast<int>(kSeriesCount)) return RecordCheck::Empty;
  if (empty != 0) return RecordCheck::Foreign;
  sample.values = values;
  return RecordCheck::Readings;
}

}  // namespace graph
