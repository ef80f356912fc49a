#include "app/quentor_options.h"

#include <charconv>

namespace {

bool ParsePort(const std::string& text, unsigned short& port) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  auto r = std::from_chars(text.data(), end, value);
  if (r.ec != std::errc() || r.ptr != end || value == 0 || value > 65535) return false;
  port = static_cast<unsigned short>(value);
  return true;
}

}  // namespace

bool ParseQuentorOptions(const std::vector<std::string>& args, QuentorOptions& options,
                         std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasValue = false;
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      hasValue = true;
    }
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) {
        error = "option " + arg + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--headless" && !hasValue) {
      options.headless = true;
    } else if (arg == "--board") {
      if (!takeValue()) return false;
      if (value != "hw" && value != "sim" && value.rfind("sim:", 0) != 0 && value != "hwmon" &&
          value.rfind("hwmon:", 0) != 0) {
        error = "--board takes hw, hwmon, hwmon:WIRING, sim or sim:FILE, not '" + value + "'";
        return false;
      }
      options.board = value;
    } else if (arg == "--profile") {
      if (!takeValue()) return false;
      if (value.empty()) {
        error = "--profile needs a file name";
        return false;
      }
      options.profile = value;
    } else if (arg == "--udp-port") {
      if (!takeValue()) return false;
      if (!ParsePort(value, options.udpPort)) {
        error = "--udp-port takes a port number from 1 to 65535, not '" + value + "'";
        return false;
      }
    } else {
      error = "unknown option '" + args[i] + "'";
      return false;
    }
  }
  return true;
}

const char* QuentorUsage() {
  return "usage: quentor [--board hw|hwmon[:WIRING]|sim[:FILE]] [--profile FILE] [--headless]\n"
         "               [--udp-port N]\n"
         "\n"
         "The QUENTOR hardware monitor (LM78 and LM75 sensors).\n"
         "\n"
         "  --board hw        read the real mainboard through /dev/port (the default;\n"
         "                    needs root or CAP_SYS_RAWIO)\n"
         "  --board hwmon     read the LM78 and LM75s through the kernel's hwmon drivers\n"
         "                    (libsensors; any user, no port access)\n"
         "  --board hwmon:WIRING  read any hwmon chips, mapped onto the fields by the\n"
         "                    wiring file WIRING (docs/hwmon.md)\n"
         "  --board sim:FILE  read the simulated mainboard of the scenario FILE\n"
         "  --board sim       the simulated board of $QUENSIM_SCENARIO or the example\n"
         "  --profile FILE    settings file (default $XDG_CONFIG_HOME/quentor/QUENTOR.INI)\n"
         "  --headless        no window: readings on standard output, one line per\n"
         "                    measurement; messages on standard error\n"
         "  --udp-port N      port of the status server when Network=1 (default 10005)\n"
         "  --help            this text\n"
         "\n"
         "Without a reachable display the monitor runs headless. SIGINT and SIGTERM end it\n"
         "with the normal shutdown, settings saved. Exit status: 0 after a normal run,\n"
         "1 when start-up failed, 2 for a bad command line.\n";
}
