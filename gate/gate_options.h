// The command line of quengate, with the manners of every QUENTOR program
// (tools/command_line.h):
//   quengate [--socket PATH] [--bus devport|sim:FILE] [--config FILE]
//            [--group NAME] [--user NAME] [--foreground] [--ioports FILE]
//            [--help] [--version]
#pragma once

#include <optional>
#include <string>

namespace gate {

struct GateOptions {
  std::string socket;   // empty: the default socket
  std::string bus;      // empty: the config's, else devport
  std::string config;   // empty: the default file, which may be missing
  std::string group;    // empty: the config's, else quentor
  std::string user;     // empty: the config's, else quengate
  std::string ioports;  // empty: /proc/ioports (another file for tests)
  bool foreground = false;
};

// Nothing when the gate goes on; otherwise the exit status to return at once:
// 0 after --help or --version, 2 after an unknown option, a missing value or
// a stray argument (its line and the usage are on standard error).
std::optional<int> ParseGateOptions(int argc, char** argv, GateOptions& options);

}  // namespace gate
