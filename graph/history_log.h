// The monitor's history log as a source of past readings. A line written with
// LogDateTime=3 reads
//   yy/mm/dd hh:mm:ss  CPU PWR SYS VID VTT 3.3V +5V -5V +12V -12V
// (local time, two-digit year, the ten texts joined by single blanks; the
// fans are not logged). Lines without both stamps carry no moment and cannot
// be placed on a time axis.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graph/sample.h"

namespace graph {

struct LogContents {
  std::vector<Sample> samples;  // in time order, the last kKeptMs of the log
  long lines = 0;               // lines that are not blank
  long unstamped = 0;           // readings without date and time
  long unreadable = 0;          // neither a stamped nor an unstamped line
  long firstUnused = 0;         // the line number (from 1) of the first of either, 0 for none
  std::string problem;          // why the file could not be read at all, else empty
};

// Parses the text of a log. Times are the local time of the process (TZ).
LogContents ParseHistoryLog(std::string_view text);

// Reads and parses the file (a regular file; at most kMaxLogBytes).
LogContents ReadHistoryLog(const std::string& path);
inline constexpr std::size_t kMaxLogBytes = std::size_t{512} << 20;

// The one line that tells a person what of the log could not be used,
// "quengraph: FILE: ..." (translated), or an empty text when all was used.
std::string DescribeLog(const std::string& path, const LogContents& log);

}  // namespace graph
