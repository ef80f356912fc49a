/*
 * Turns the command line into a QuentorOptions, or into an exit status when the monitor is not to
 * run. ParseQuentorOptions hands the option table and a callback to the shared command-line
 * parser; the callback passes each option to TakeOption, which checks the value and writes it
 * straight into the caller's struct. Rules that involve more than one option are checked only
 * after the whole line is parsed. On a non-empty result the struct may already be partly filled,
 * so the caller must exit instead of using it.
 */
#include "app/quentor_options.h"

#include <string>
#include <vector>

#include "platform/system/number_text.h"
#include "platform/system/translate.h"
#include "tools/command_line.h"

namespace {

// 0 included: the kernel picks a free port, and the server names it.
bool ParseUdpPort(const std::string& text, unsigned short& port) {
  const auto value = win::ParseDecimal(text, 65535);
  // The cast loses nothing as long as the limit passed above fits an unsigned short. On a failed
  // parse port keeps its earlier value.
  if (value) port = static_cast<unsigned short>(*value);
  return value.has_value();
}

// Ids start at 256, above every single-character code, so that a long option cannot be mistaken
// for a short one.
enum OptionId { kBoard = 256, kProfile, kHeadless, kUdpPort, kPrintWiring };
// Each row gives the name, whether a value follows, and the id that TakeOption switches on. A new
// row needs a case there too.
constexpr cli::Option kOptions[] = {
    {"board", true, kBoard},
    {"profile", true, kProfile},
    {"headless", false, kHeadless},
    {"udp-port", true, kUdpPort},
    {"print-wiring", false, kPrintWiring},
};

// An empty text, or what is wrong with the option's value.
std::string TakeOption(QuentorOptions& options, int id, const std::string& value) {
  switch (id) {
    case kHeadless:
      options.headless = true;
      return {};
    case kPrintWiring:
      options.printWiring = true;
      return {};
    case kBoard:
      // rfind with position 0 is a prefix test: "sim:a.txt" passes and "simple" does not. What
      // follows the colon is not examined here, so a bare "sim:" passes as well.
      if (value != "auto" && value != "hw" && value != "sim" && value.rfind("sim:", 0) != 0 &&
          value != "hwmon" && value.rfind("hwmon:", 0) != 0) {
        // At most 400 bytes of the value are repeated in the message.
        return win::Format(win::Tr("--board takes auto, hw, hwmon, hwmon:WIRING, sim or sim:FILE, not '%s'"),
                           value.substr(0, 400).c_str());
      }
      options.board = value;
      return {};
    case kProfile:
      if (value.empty()) return win::Tr("--profile needs a file name");
      options.profile = value;
      return {};
    case kUdpPort:
      if (!ParseUdpPort(value, options.udpPort)) {
        return win::Format(win::Tr("--udp-port takes a port number from 0 to 65535, not '%s'"), value.c_str());
      }
      return {};
  }
  // Reached only by an id that has no case above.
  return win::Tr("unknown option");
}

const char* QuentorUsage() {
  return win::TrNoop(
      "usage: quentor [--board auto|hw|hwmon[:WIRING]|sim[:FILE]] [--profile FILE]\n"
      "               [--headless] [--udp-port N]\n"
      "       quentor [--board auto] --print-wiring\n"
      "       quentor --help | --version\n");
}

const char* QuentorHelp() {
  return win::TrNoop(
         "\n"
         "The QUENTOR hardware monitor: temperatures, fans and voltages.\n"
         "\n"
         "  --board auto      the default: the first board that has a sensor chip, said\n"
         "                    in one line on standard error: the LM78 and LM75s through\n"
         "                    the kernel (as hwmon), an LM78 through the gate or\n"
         "                    /dev/port (as hw), the kernel's other chips with an\n"
         "                    automatic wiring, or, when none, the next steps\n"
         "  --print-wiring    print the automatic wiring of --board auto as a file for\n"
         "                    --board hwmon:FILE, a comment on each line saying why\n"
         "  --board hw        read the real mainboard: through the\n"
         "                    port-access service quengate at $QUENTOR_GATE (default\n"
         "                    /run/quentor/gate.sock) for the members of its group,\n"
         "                    else through /dev/port (root or CAP_SYS_RAWIO)\n"
         "  --board hwmon     read the LM78 and LM75s through the kernel's hwmon drivers\n"
         "                    (libsensors; any user, no port access)\n"
         "  --board hwmon:WIRING  read any hwmon chips, mapped onto the fields by the\n"
         "                    wiring file WIRING (quentor-wiring(5))\n"
         "  --board sim:FILE  read the simulated mainboard of the scenario FILE\n"
         "  --board sim       the simulated board of $QUENSIM_SCENARIO or the example\n"
         "  --profile FILE    settings file (default $XDG_CONFIG_HOME/quentor/QUENTOR.INI)\n"
         "  --headless        no window: readings on standard output, one line per\n"
         "                    measurement; messages on standard error\n"
         "  --udp-port N      port of the status server when Network=1 (default 10005;\n"
         "                    0: a free port, named on standard error)\n"
         "  --help            this text\n"
         "  --version         the program's version\n"
         "\n"
         "Without a reachable display the monitor runs headless. SIGINT and SIGTERM end it\n"
         "with the normal shutdown, settings saved. Exit status: 0 after a normal run,\n"
         "1 when start-up failed, 2 for a bad command line.\n");
}

const cli::Program& QuentorProgram() {
  // Built at the first call and kept for the process, so the returned reference stays valid.
  static const cli::Program program{"quentor", QuentorUsage(), QuentorHelp()};
  return program;
}

}  // namespace

std::optional<int> ParseQuentorOptions(int argc, char** argv, QuentorOptions& options) {
  std::vector<std::string> operands;
  auto handle = [&options](int id, const char* value) {
    // A null value becomes an empty text, because a std::string must not be built from a null
    // pointer.
    return TakeOption(options, id, value != nullptr ? value : "");
  };
  if (auto status = cli::Parse(argc, argv, QuentorProgram(), kOptions, handle, operands)) {
    return status;
  }
  if (!operands.empty()) {
    return cli::BadUsage(QuentorProgram(), win::Format(win::Tr("unexpected argument '%s'"), operands.front().c_str()));
  }
  // This has to wait until all options are in, since their order is free: in "--print-wiring
  // --board sim" each option is valid alone, and only the pair is refused. An explicit "--board
  // auto" looks the same as the default and is accepted.
  if (options.printWiring && options.board != "auto") {
    return cli::BadUsage(QuentorProgram(), win::Tr("--print-wiring goes with --board auto"));
  }
  return std::nullopt;
}
