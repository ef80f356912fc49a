// The command line of quengate:
//   quengate [--socket PATH] [--bus devport|sim:FILE] [--config FILE]
//            [--group NAME] [--foreground] [--ioports FILE] [--help] [--version]
#pragma once

#include <string>

namespace gate {

struct GateOptions {
  std::string socket;   // empty: the default socket
  std::string bus;      // empty: the config's, else devport
  std::string config;   // empty: the default file, which may be missing
  std::string group;    // empty: the config's, else quentor
  std::string ioports;  // empty: /proc/ioports (another file for tests)
  bool foreground = false;
  bool help = false;
  bool version = false;
};

// false with a one-line message in error for an unknown option, a missing
// value or a stray argument.
bool ParseGateOptions(int argc, char** argv, GateOptions& options, std::string& error);

const char* GateUsage();

}  // namespace gate
