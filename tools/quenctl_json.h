// The JSON forms that `quenctl --json` prints, one object a line.
//
// Readings (get): "time", "Running" and "Warning", then the thirteen values
// under the names of the headless monitor's readings line (CPU, PWR, SYS,
// VID, VTT, 3.3V, +5V, -5V, +12V, -12V, Fan1 .. Fan3) as JSON numbers, null
// for a field the monitor has not measured (all zero before its first cycle)
// or whose text is no number.
// Status (the other commands): "time", "Running", "Warning", "Version",
// "Result" and the other bytes of the record as numbers.
// "Running" (the monitor measures) and "Warning" (its warning state is set)
// are booleans in both objects, from the status record (get sends a Test
// after its Get for it). "time" is when quenctl had read the answer (for get,
// the answer to that Test), on the clock of the machine quenctl runs on,
// RFC 3339 in UTC with milliseconds ("2026-12-18T19:30:00.123Z").
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "net/lm_wire.h"

using AnswerTime = std::chrono::system_clock::time_point;

// The text itself when it is a JSON number (as the monitor formats "%2.1f",
// "%2.2f" and "%d"), else nullopt. The text is never rewritten, so 38.0
// stays 38.0.
std::optional<std::string_view> JsonNumber(std::string_view text);

// "2026-12-18T19:30:00.123Z".
std::string Rfc3339Utc(AnswerTime at);

std::string ReadingsJson(const LMDATA& data, const LMSTATUS& status, AnswerTime at);
std::string StatusJson(const LMSTATUS& status, AnswerTime at);
