/*
 * Turns the command line into ExporterOptions or an exit status. ParseExporterOptions resets the
 * options and gives cli::Parse a handler that passes each option to TakeOption, whose returned
 * text is empty on success. The operands are checked as targets after that, and a missing --listen
 * is noticed last. ParseListenAddress leaves the port alone on failure, so a listenPort still at
 * -1 means that no address was accepted.
 */
#include "exporter/exporter_options.h"

#include <algorithm>

#include "exporter/target_list.h"
#include "platform/system/number_text.h"
#include "platform/system/translate.h"
#include "tools/command_line.h"

namespace exporter {

namespace {

enum OptionId { kListen = 256, kTimeout, kTargets };
constexpr cli::Option kOptions[] = {
    {"listen", true, kListen},
    {"timeout", true, kTimeout},
    {"targets", true, kTargets},
};

// Built at the first call, so the texts are translated after main has run win::SetUpLanguage, not
// during static initialisation.
const cli::Program& ExporterProgram() {
  static const cli::Program program{
      "quenexporter",
      win::Tr("usage: quenexporter --listen ADDR:PORT [--timeout MS] [--targets FILE] [HOST[:PORT] ...]\n"
              "       quenexporter --help | --version\n"),
      win::Tr("\n"
              "Serves the readings of QUENTOR monitors to Prometheus (GET /metrics).\n"
              "\n"
              "  --listen ADDR:PORT  serve HTTP on this address only ([ADDR]:PORT for IPv6;\n"
              "                      PORT 0 takes a free port)\n"
              "  --timeout MS        wait at most MS milliseconds (1 to 60000, default 500) for\n"
              "                      each reply of a monitor\n"
              "  --targets FILE      more monitors, one HOST[:PORT] a line, read again when it\n"
              "                      changes\n"
              "  HOST[:PORT]         a monitor's host name or IPv4 address, PORT default 10005\n"
              "  --help              this text\n"
              "  --version           the program's version\n"
              "\n"
              "SIGTERM and SIGINT end it. Exit status: 0 after a signal, 1 when the address\n"
              "cannot be bound or serving failed, 2 for a bad command line.\n")};
  return program;
}

// An empty text, or what is wrong with the option's value.
std::string TakeOption(ExporterOptions& options, int id, const std::string& value) {
  switch (id) {
    case kListen:
      if (!ParseListenAddress(value, options.listenHost, options.listenPort)) {
        return win::Format(win::Tr("--listen takes ADDR:PORT or [ADDR]:PORT with PORT 0 to 65535, not '%s'"),
                           value.c_str());
      }
      return {};
    case kTimeout:
      // The lower bound is tested here, so 0 gets the same message as text that is no number.
      if (const auto ms = win::ParseDecimal(value, kMaxTimeoutMs); ms && *ms > 0) {
        options.timeoutMs = static_cast<unsigned>(*ms);
        return {};
      }
      return win::Format(win::Tr("--timeout takes milliseconds from 1 to 60000, not '%s'"), value.c_str());
    case kTargets:
      if (value.empty()) return win::Tr("--targets needs a file name");
      options.targetsFile = value;
      return {};
  }
  return "unknown option";
}

}  // namespace

bool ParseListenAddress(const std::string& text, std::string& host, int& port) {
  std::string portText;
  if (!text.empty() && text.front() == '[') {
    // In [::1]:9100 close is 4: the host is the 3 characters from 1, the port text starts at 6.
    // The size test comes before the index, so [::1] alone is refused without reading past its
    // end.
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    host = text.substr(1, close - 1);
    portText = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    // A second colon without brackets is refused: in ::1:9100 the border between address and port
    // would be ambiguous.
    if (colon == std::string::npos || text.find(':') != colon) return false;
    host = text.substr(0, colon);
    portText = text.substr(colon + 1);
  }
  const auto value = win::ParseDecimal(portText, 65535);
  // An empty host is refused, so :9100 does not mean every address. !value asks whether a number
  // was found, so port 0 passes.
  if (host.empty() || !value) return false;
  port = static_cast<int>(*value);
  return true;
}

std::optional<int> ParseExporterOptions(int argc, char** argv, ExporterOptions& options) {
  options = ExporterOptions{};
  std::vector<std::string> operands;
  // std::string cannot be made from a null pointer, so a missing value becomes empty text.
  const auto handle = [&options](int id, const char* value) {
    return TakeOption(options, id, value != nullptr ? value : "");
  };
  if (auto status = cli::Parse(argc, argv, ExporterProgram(), kOptions, handle, operands)) return status;
  for (const std::string& target : operands) {
    if (!ValidTarget(target)) {
      return cli::BadUsage(ExporterProgram(),
                           win::Format(win::Tr("bad target '%s': not HOST[:PORT] with PORT 1 to 65535"), target.c_str()));
    }
    // Compared as text, the first place kept: box and box:10005 stay two targets although 10005 is
    // the default port.
    if (std::find(options.targets.begin(), options.targets.end(), target) == options.targets.end()) {
      options.targets.push_back(target);
    }
  }
  if (options.listenPort < 0) return cli::BadUsage(ExporterProgram(), win::Tr("--listen ADDR:PORT is required"));
  return std::nullopt;
}

}  // namespace exporter
