// quengraph's command line, parsed by the shared parser (tools/command_line).
#pragma once

#include <optional>
#include <string>

#include "graph/sample.h"
#include "platform/system/translate.h"
#include "tools/command_line.h"

namespace graph {

struct Span {
  const char* word;   // as given to --span: "10m", "1h", "6h", "24h", "7d"
  const char* label;  // the button's text (translated where shown)
  TimeMs length;
};
inline constexpr Span kSpans[] = {
    {"10m", win::TrNoop("10 min"), 10 * 60 * kSecondMs}, {"1h", win::TrNoop("1 hour"), 3600 * kSecondMs},
    {"6h", win::TrNoop("6 hours"), 6 * 3600 * kSecondMs}, {"24h", win::TrNoop("24 hours"), kDayMs},
    {"7d", win::TrNoop("7 days"), 7 * kDayMs},
};
inline constexpr std::size_t kSpanCount = std::size(kSpans);
// The span of a word of --span, or nothing.
std::optional<std::size_t> FindSpan(const std::string& word);

struct GraphOptions {
  unsigned timeoutMs = 1000;
  TimeMs intervalMs = 2000;
  std::string log;      // --log FILE
  std::string profile;  // --profile FILE
  std::string output;   // --output FILE.png|FILE.svg
  std::size_t span = 1; // index into kSpans
  bool spanGiven = false;
  int width = 1200;     // --size WxH of --output
  int height = 900;
  std::string target = "127.0.0.1";  // HOST[:PORT] as given
  std::string host = "127.0.0.1";
  unsigned short port = 10005;
};

// The program's name, usage and help (translated at the first call).
const cli::Program& GraphProgram();

// Parses the command line; nothing when the program goes on, else the exit
// status to return at once (after --help, --version or a bad argument).
std::optional<int> ParseGraphOptions(int argc, char** argv, GraphOptions& options);

}  // namespace graph
