// The command line of the quentor program:
//   quentor [--board auto|hw|hwmon[:WIRING]|sim[:FILE]] [--profile FILE] [--headless] [--udp-port N]
//   quentor [--board auto] --print-wiring
//   quentor --help | --version
#pragma once

#include <optional>
#include <string>

struct QuentorOptions {
  std::string board = "auto";  // "auto", or as sim::InstallBoard or hwmon::InstallHwmonBoard takes it
  bool printWiring = false;    // print the automatic wiring and end
  std::string profile;       // empty: the default profile path
  bool headless = false;
  unsigned short udpPort = 10005;
};

// Parses argv[1..] (getopt_long). Nothing when the monitor is to run; else
// the status to exit with at once: 0 after --help or --version (printed),
// 2 after a bad option or value (the message printed).
std::optional<int> ParseQuentorOptions(int argc, char** argv, QuentorOptions& options);
