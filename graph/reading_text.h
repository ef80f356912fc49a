// The monitor's number texts (the LMDATA fields, the history log's words)
// read as values, without the process locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "graph/sample.h"
#include "net/lm_wire.h"

namespace graph {

// A whole text such as "45.5", "-4.99" or "4500"; nothing for anything else
// (an empty text, "*", "12V", "1e3", blanks).
std::optional<float> ReadNumber(std::string_view text);

// value in fixed notation with that many decimals ("45.5", "-4.99"), never
// with the locale's decimal comma.
std::string FormatReading(double value, int decimals);

enum class RecordCheck {
  Readings,  // every field a number
  Empty,     // every field empty: the monitor has not measured yet
  Foreign,   // anything else: not a readings record of a monitor
};

// Fills the values of sample from a Get reply (fields in the record's order
// put in series order). Only for Readings are values set; "*" (a field the
// monitor could not place) reads as no value and still counts as readings.
RecordCheck ReadRecord(const LMDATA& data, Sample& sample);

}  // namespace graph
