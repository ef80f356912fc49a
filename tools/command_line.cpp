/*
 * Turns an argument vector into handler calls, operands or an exit status. Parse builds
 * getopt_long's tables from the standard and the program's own options, then loops: help and
 * version print and end with 0, other options go to the handler, and a refusal or handler error
 * goes through BadUsage. getopt's global state carries the position between steps, so parses must
 * not overlap.
 */
#include "tools/command_line.h"

#include <getopt.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "quentor_version.h"

namespace cli {
namespace {

constexpr int kHelp = 'h';
constexpr int kVersion = 'V';
constexpr Option kStandard[] = {{"help", false, kHelp}, {"version", false, kVersion}};

// The range check comes first because isalnum is only defined for unsigned char values and EOF;
// ids from 128 up give long-only options.
bool IsShort(int id) { return id > 0 && id < 128 && std::isalnum(id); }

// What getopt_long refused, in words, from the argument it stopped at.
std::string Refusal(int result, const char* arg, int badShort) {
  const std::string text = arg != nullptr ? arg : "";
  if (result == ':') return "option '" + text + "' needs a value";
  if (badShort != 0 && text.rfind("--", 0) != 0) {
    return std::string("unknown option '-") + static_cast<char>(badShort) + "'";
  }
  // A known long flag given a value leaves its id in optopt, an unknown long name leaves 0:
  // "--help=yes" gives "option '--help' takes no value".
  if (badShort != 0 && text.find('=') != std::string::npos) {
    return "option '" + text.substr(0, text.find('=')) + "' takes no value";
  }
  return "unknown option '" + text + "'";
}

void PrintHelp(const Program& program) {
  std::fputs(program.usage, stdout);
  std::fputs(program.help, stdout);
}

}  // namespace

bool ParseUnsigned(const char* text, unsigned long max, unsigned long& value) {
  if (text == nullptr || *text == '\0') return false;
  value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    // Checked after each digit, so with max 100 "101" goes 1, 10, 101 and fails; value then holds
    // the partial number.
    if (value > max) return false;
  }
  return true;
}

int BadUsage(const Program& program, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n%s", program.name, what.c_str(), program.usage);
  std::fprintf(stderr, "Try '%s --help' for more information.\n", program.name);
  return kBadUsage;
}

void PrintVersion(const Program& program) {
  std::printf("%s (QUENTOR) %s\n", program.name, QUENTOR_VERSION_TEXT);
}

std::optional<int> Parse(int argc, char** argv, const Program& program,
                         std::span<const Option> options, const Handler& handle,
                         std::vector<std::string>& operands) {
  std::vector<option> longs;
  // The leading ':' makes getopt return ':' for a missing value instead of '?'; '+' stops at the
  // first operand.
  std::string shorts = program.optionsFirst ? "+:" : ":";
  auto add = [&](const Option& o) {
    longs.push_back({o.name, o.hasValue ? required_argument : no_argument, nullptr, o.id});
    if (IsShort(o.id)) {
      shorts += static_cast<char>(o.id);
      if (o.hasValue) shorts += ':';
    }
  };
  for (const Option& o : kStandard) add(o);
  for (const Option& o : options) add(o);
  // getopt_long finds the table's end by this zero entry.
  longs.push_back({nullptr, 0, nullptr, 0});

  opterr = 0;  // the messages are ours, with the program's name
  optind = 0;  // glibc: start over, so that a process may parse more than once
  for (;;) {
    const int c = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr);
    if (c == -1) break;
    if (c == '?' || c == ':') {
      const char* arg = optind > 0 && optind <= argc ? argv[optind - 1] : nullptr;
      return BadUsage(program, Refusal(c, arg, optopt));
    }
    if (c == kHelp) {
      PrintHelp(program);
      return 0;
    }
    if (c == kVersion) {
      PrintVersion(program);
      return 0;
    }
    // Handlers run as options are met, so earlier ones have taken effect if a later option fails.
    if (const std::string error = handle(c, optarg); !error.empty()) {
      return BadUsage(program, error);
    }
  }
  operands.assign(argv + optind, argv + argc);
  return std::nullopt;
}

std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const Program& program) {
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) {
    PrintHelp(program);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    PrintVersion(program);
    return 0;
  }
  return std::nullopt;
}

}  // namespace cli
