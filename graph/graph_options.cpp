/*
 * Turns the command line into a GraphOptions, or into an exit status when the program must stop.
 * The shared parser walks the arguments with the table of options and calls a handler that checks
 * one value at a time and stores it; a text returned by the handler is the complaint, an empty one
 * means accepted. Rules that span several options, and the split of HOST[:PORT], come after that
 * walk. Values accepted before a failure stay in the caller's options, so these are of use only
 * when no status comes back.
 */
#include "graph/graph_options.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "net/lm_wire.h"
#include "platform/system/number_text.h"
#include "platform/system/translate.h"

namespace graph {
namespace {

// Marked for translation here, but looked up only in GraphProgram, since a constant is built
// before any language is chosen.
constexpr const char* kUsage = win::TrNoop(
    "usage: quengraph [--timeout MS] [--interval S] [--log FILE] [--profile FILE]\n"
    "                 [--output FILE.png|FILE.svg [--span SPAN] [--size WxH]] [HOST[:PORT]]\n"
    "       quengraph --help | --version\n");
// The defaults named in this text repeat the initial values of GraphOptions. Only the port is tied
// to its constant, by the static_assert below; a change of another default has to be made here
// too.
constexpr const char* kHelp = win::TrNoop(
    "\n"
    "Plots the readings of a QUENTOR monitor over time: the three temperatures, the\n"
    "three fans and the seven voltages, asked through libquenlink.so every interval,\n"
    "with the past from its own record and from a history log.\n"
    "\n"
    "  HOST            the monitor's host name or IPv4 address (default 127.0.0.1);\n"
    "                  PORT defaults to 10005\n"
    "  --timeout MS    wait at most MS milliseconds for each reply (default 1000)\n"
    "  --interval S    ask every S seconds (default 2)\n"
    "  --log FILE      also plot the past of a history log written with LogDateTime=3\n"
    "  --profile FILE  draw the warning thresholds of this monitor profile\n"
    "  --output FILE   render the charts from the log and the record to FILE (.png or\n"
    "                  .svg) and exit, without a display and without asking the monitor\n"
    "  --span SPAN     the span shown: 10m, 1h (default), 6h, 24h or 7d\n"
    "  --size WxH      the size of the --output picture in pixels (default 1200x900)\n"
    "  --help          this text\n"
    "  --version       the program's version\n"
    "\n"
    "The record of what was asked is kept in $XDG_STATE_HOME/quentor/ (default\n"
    "~/.local/state/quentor/), one file per monitor, at most 7 days.\n"
    "Exit status: 0 done, 1 no display for the window or the output could not be\n"
    "written, 2 bad arguments.\n");

// The ids link the table below to the switch in ParseGraphOptions: a new option needs an entry in
// both.
enum OptionId { kTimeout = 256, kInterval, kLog, kProfile, kOutput, kSpan, kSize };
constexpr cli::Option kOptions[] = {
    {"timeout", true, kTimeout}, {"interval", true, kInterval}, {"log", true, kLog},
    {"profile", true, kProfile}, {"output", true, kOutput},     {"span", true, kSpan},
    {"size", true, kSize},
};

// Compares without regard to ASCII case, but folds the text only, so end must be given in lower
// case: "PLOT.PNG" ends with ".png". The length test comes first because the subtraction below
// would wrap for a shorter text.
bool EndsWith(const std::string& text, const char* end) {
  const std::size_t n = std::strlen(end);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[text.size() - n + i];
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != end[i]) return false;
  }
  return true;
}

// Takes an untranslated format with a single %s and translates it here, which is why callers wrap
// theirs in TrNoop.
std::string Quoted(const char* format, const char* value) { return win::Format(win::Tr(format), value); }

}  // namespace

// The texts are translated once, at the first call, so the language must be set before it.
const cli::Program& GraphProgram() {
  static const cli::Program program{"quengraph", win::Tr(kUsage), win::Tr(kHelp)};
  return program;
}
static_assert(LM_PORT == 10005, "the help text names the default port");

std::optional<std::size_t> FindSpan(const std::string& word) {
  for (std::size_t i = 0; i < kSpanCount; ++i) {
    if (word == kSpans[i].word) return i;
  }
  return std::nullopt;
}

std::optional<int> ParseGraphOptions(int argc, char** argv, GraphOptions& o) {
  std::vector<std::string> operands;
  auto handle = [&](int id, const char* value) -> std::string {
    unsigned long n = 0;
    switch (id) {
      case kTimeout:
        // No number, a number above the limit and 0 itself all end as n == 0 and share one
        // message.
        n = win::ParseDecimal(value != nullptr ? value : "", 600000).value_or(0);
        if (n == 0) {
          return Quoted(win::TrNoop("--timeout takes milliseconds from 1 to 600000, not '%s'"), value);
        }
        o.timeoutMs = static_cast<unsigned>(n);
        break;
      case kInterval:
        n = win::ParseDecimal(value != nullptr ? value : "", 86400).value_or(0);
        if (n == 0) {
          return Quoted(win::TrNoop("--interval takes seconds from 1 to 86400, not '%s'"), value);
        }
        o.intervalMs = static_cast<TimeMs>(n) * kSecondMs;
        break;
      case kLog: o.log = value; break;
      case kProfile: o.profile = value; break;
      case kOutput:
        o.output = value;
        if (!EndsWith(o.output, ".png") && !EndsWith(o.output, ".svg")) {
          return Quoted(win::TrNoop("--output takes a file name ending in .png or .svg, not '%s'"), value);
        }
        break;
      case kSpan: {
        const std::optional<std::size_t> span = FindSpan(value);
        if (!span) return Quoted(win::TrNoop("--span takes 10m, 1h, 6h, 24h or 7d, not '%s'"), value);
        o.span = *span;
        // The index alone cannot tell "--span 1h" from the default, which is also 1; the check
        // against --output needs to know.
        o.spanGiven = true;
        break;
      }
      case kSize: {
        const std::string_view text(value);
        // Splits at the first x: "1200x900" gives 1200 and 900. Without an x the height is missing
        // and the value is refused; in "1200x900x2" the height would be "900x2", no number.
        const std::size_t x = text.find('x');
        const auto w = win::ParseDecimal(text.substr(0, x), 8000);
        const auto h = x == std::string_view::npos ? std::nullopt : win::ParseDecimal(text.substr(x + 1), 8000);
        if (!w || !h || *w < 200 || *h < 200) {
          return Quoted(win::TrNoop("--size takes WIDTHxHEIGHT in pixels, 200 to 8000 each, not '%s'"), value);
        }
        o.width = static_cast<int>(*w);
        o.height = static_cast<int>(*h);
        break;
      }
    }
    return {};
  };
  if (auto status = cli::Parse(argc, argv, GraphProgram(), kOptions, handle, operands)) return status;
  if (operands.size() > 1) {
    return cli::BadUsage(GraphProgram(), Quoted(win::TrNoop("unexpected argument '%s'"), operands[1].c_str()));
  }
  // Checked after the parse because the options may come in any order.
  if (o.spanGiven && o.output.empty()) {
    return cli::BadUsage(GraphProgram(), win::Tr("--span is for --output; the window has buttons for it"));
  }
  if (!operands.empty()) {
    o.target = operands[0];
    o.host = o.target;
    // "box:10006" becomes host "box" and port 10006, while target keeps the text as given. Without
    // a colon the default port stays.
    const std::string::size_type colon = o.target.rfind(':');
    if (colon != std::string::npos) {
      const std::optional<std::uint16_t> port = win::ParsePort(std::string_view(o.target).substr(colon + 1));
      if (colon == 0 || !port) {
        return cli::BadUsage(GraphProgram(), Quoted(win::TrNoop("bad host '%s'"), o.target.c_str()));
      }
      o.host = o.target.substr(0, colon);
      o.port = *port;
    }
    // Reached with an empty host only for an empty operand; ":10006" was refused above.
    if (o.host.empty()) return cli::BadUsage(GraphProgram(), Quoted(win::TrNoop("bad host '%s'"), o.target.c_str()));
  }
  return std::nullopt;
}

}  // namespace graph
