// The command line of quenexporter:
//   quenexporter --listen ADDR:PORT [--timeout MS] [--targets FILE] [HOST[:PORT] ...]
// read with the manners that every program here shares (tools/command_line.h).
#pragma once

#include <optional>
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

// Nothing when the exporter is to run with options; otherwise the exit
// status to return at once: 0 after --help or --version (printed), 2 after
// a bad option, value or target (one line and the usage on standard error).
std::optional<int> ParseExporterOptions(int argc, char** argv, ExporterOptions& options);

// "ADDR:PORT" or "[IPv6]:PORT", PORT 0 to 65535.
bool ParseListenAddress(const std::string& text, std::string& host, int& port);

}  // namespace exporter
