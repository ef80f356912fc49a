// Runs a helper program of the driver host (the gate, systemctl, journalctl)
// without a shell, with its standard input on /dev/null, and keeps what it
// wrote on its standard output and standard error.
#pragma once

#include <string>
#include <vector>

namespace win {

struct QuietOutcome {
  int status = -1;  // the exit status; -1 when it could not run or was killed
  std::string out;  // what it wrote on standard output (its first 64 KiB)
  std::string err;  // on standard error; when it could not run, "PROGRAM: why"
};

// args[0] is the program: a path, or with searchPath a name looked up in
// $PATH. Both streams are unnamed files, not pipes: a daemon keeps them after
// its parent has returned, and a pipe would not end then.
QuietOutcome RunQuietly(const std::vector<std::string>& args, bool searchPath);

// The last line of a text that is not blank, trimmed; "" when there is none.
std::string LastLine(const std::string& text);

}  // namespace win
