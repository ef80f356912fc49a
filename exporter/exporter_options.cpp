#include "exporter/exporter_options.h"

#include <getopt.h>

#include <algorithm>

#include "exporter/target_list.h"
#include "platform/system/translate.h"

namespace exporter {

namespace {

bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value <= max;
}

}  // namespace

std::string ExporterUsage() {
  return win::Tr(
         "usage: quenexporter --listen ADDR:PORT [--timeout MS] [--targets FILE] [HOST[:PORT] ...]\n"
         "  --listen ADDR:PORT  serve /metrics over HTTP on this address only ([ADDR] for IPv6;\n"
         "                      PORT 0 takes a free port)\n"
         "  --timeout MS        wait at most MS milliseconds (1 to 60000, default 500) for each\n"
         "                      reply of a monitor\n"
         "  --targets FILE      more monitors, one HOST[:PORT] a line, reread when it changes\n"
         "  HOST[:PORT]         a monitor's host name or IPv4 address, PORT default 10005\n"
         "  --help, --version\n");
}

bool ParseListenAddress(const std::string& text, std::string& host, int& port) {
  std::string portText;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    host = text.substr(1, close - 1);
    portText = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || text.find(':') != colon) return false;
    host = text.substr(0, colon);
    portText = text.substr(colon + 1);
  }
  unsigned long value = 0;
  if (host.empty() || !ParseNumber(portText, 65535, value)) return false;
  port = static_cast<int>(value);
  return true;
}

OptionsOutcome ParseExporterOptions(int argc, char** argv, ExporterOptions& options, std::string& error) {
  enum { kListen = 1000, kTimeout, kTargets, kHelp, kVersion };
  static const option kLong[] = {
      {"listen", required_argument, nullptr, kListen},   {"timeout", required_argument, nullptr, kTimeout},
      {"targets", required_argument, nullptr, kTargets}, {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},       {nullptr, 0, nullptr, 0},
  };
  options = ExporterOptions{};
  optind = 0;  // a fresh scan (glibc), also when called again
  opterr = 0;  // the one line is ours
  for (;;) {
    const int c = getopt_long(argc, argv, ":", kLong, nullptr);
    if (c == -1) break;
    const std::string value = optarg != nullptr ? optarg : "";
    switch (c) {
      case kHelp: return OptionsOutcome::kHelp;
      case kVersion: return OptionsOutcome::kVersion;
      case kListen:
        if (!ParseListenAddress(value, options.listenHost, options.listenPort)) {
          error = win::Format(win::Tr("--listen: not ADDR:PORT (PORT 0 to 65535): %s"), value.c_str());
          return OptionsOutcome::kBad;
        }
        break;
      case kTimeout: {
        unsigned long ms = 0;
        if (!ParseNumber(value, kMaxTimeoutMs, ms) || ms == 0) {
          error = win::Format(win::Tr("--timeout: not a number of milliseconds from 1 to 60000: %s"), value.c_str());
          return OptionsOutcome::kBad;
        }
        options.timeoutMs = static_cast<unsigned>(ms);
        break;
      }
      case kTargets:
        if (value.empty()) {
          error = win::Tr("--targets: an empty file name");
          return OptionsOutcome::kBad;
        }
        options.targetsFile = value;
        break;
      case ':':
        error = win::Format(win::Tr("option '%s' requires an argument"), argv[optind - 1]);
        return OptionsOutcome::kBad;
      default:
        error = win::Format(win::Tr("unrecognized option '%s'"), argv[optind - 1]);
        return OptionsOutcome::kBad;
    }
  }
  for (int i = optind; i < argc; ++i) {
    const std::string target = argv[i];
    if (!ValidTarget(target)) {
      error = win::Format(win::Tr("not HOST[:PORT] (PORT 1 to 65535): %s"), target.c_str());
      return OptionsOutcome::kBad;
    }
    if (std::find(options.targets.begin(), options.targets.end(), target) == options.targets.end()) {
      options.targets.push_back(target);
    }
  }
  if (options.listenPort < 0) {
    error = win::Tr("--listen ADDR:PORT is required");
    return OptionsOutcome::kBad;
  }
  return OptionsOutcome::kRun;
}

}  // namespace exporter
