// The command line of quenexporter:
//   quenexporter --listen ADDR:PORT [--timeout MS] [--targets FILE] [HOST[:PORT] ...]
#pragma once

#include <string>
#include <vector>

namespace exporter {

inline constexpr unsigned kDefaultTimeoutMs = 500;
inline constexpr unsigned kMaxTimeoutMs = 60000;

struct ExporterOptions {
  std::string listenHost;  // an address (IPv6 without its brackets) or a host name
  int listenPort = -1;     // 0: any free port (the one taken is printed at start)
  unsigned timeoutMs = kDefaultTimeoutMs;
  std::string targetsFile;           // empty: none
  std::vector<std::string> targets;  // from the command line, duplicates dropped
};

enum class OptionsOutcome { kRun, kHelp, kVersion, kBad };

// Parses with getopt_long (--opt VALUE and --opt=VALUE, "--" ends the
// options). For kBad, error is one line without the program name.
OptionsOutcome ParseExporterOptions(int argc, char** argv, ExporterOptions& options, std::string& error);

// "ADDR:PORT" or "[IPv6]:PORT", PORT 0 to 65535.
bool ParseListenAddress(const std::string& text, std::string& host, int& port);

// The usage text, ending in a newline.
std::string ExporterUsage();

}  // namespace exporter
