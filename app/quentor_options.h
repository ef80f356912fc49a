// The command line of the quentor program:
//   quentor [--board hw|hwmon[:WIRING]|sim[:FILE]] [--profile FILE] [--headless] [--udp-port N] [--help]
#pragma once

#include <string>
#include <vector>

struct QuentorOptions {
  std::string board = "hw";  // as sim::InstallBoard or hwmon::InstallHwmonBoard takes it
  std::string profile;       // empty: the default profile path
  bool headless = false;
  unsigned short udpPort = 10005;
  bool help = false;
};

// Parses argv[1..]; false with a message in error for an unknown option or a
// bad value. Both "--opt VALUE" and "--opt=VALUE" are accepted.
bool ParseQuentorOptions(const std::vector<std::string>& args, QuentorOptions& options,
                         std::string& error);

// The --help text.
const char* QuentorUsage();
