// The command-line manners shared by every QUENTOR program: options through
// getopt_long ("--opt VALUE", "--opt=VALUE", "--" ends the options),
// --help on standard output with status 0, --version with status 0, and a
// bad option as one line plus the usage on standard error with status 2.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cli {

constexpr int kBadUsage = 2;

struct Program {
  const char* name;   // as it is installed: "quenctl"
  const char* usage;  // the synopsis lines, "usage: ..." first, newline-terminated
  const char* help;   // what follows the usage in --help, newline-terminated
  // True: options end at the first operand (its words may start with '-').
  bool optionsFirst = false;
};

struct Option {
  const char* name;  // long name without the dashes
  bool hasValue;
  int id;            // passed to the handler; a printable character also gives "-c"
};

// The handler of one option: an empty text to accept it, else what is wrong
// ("--timeout takes milliseconds, not 'x'").
using Handler = std::function<std::string(int id, const char* value)>;

// Parses argv[1..]. Returns nothing when the program goes on, with the
// operands in order; otherwise the exit status the program returns at once
// (0 after --help or --version, kBadUsage after a bad option or value, with
// the message printed).
std::optional<int> Parse(int argc, char** argv, const Program& program,
                         std::span<const Option> options, const Handler& handle,
                         std::vector<std::string>& operands);

// A whole decimal number of digits only, at most max: "1000" yes, "", "-1",
// "1e3" and "12ms" no.
bool ParseUnsigned(const char* text, unsigned long max, unsigned long& value);

// One line and the usage on standard error; returns kBadUsage.
int BadUsage(const Program& program, const std::string& what);

// "quenctl 1.50" and the copyright lines on standard output.
void PrintVersion(const Program& program);

// --help or --version as the only argument: answers it and gives 0; else nothing.
// For programs whose other arguments are not options (queninst).
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const Program& program);

}  // namespace cli
