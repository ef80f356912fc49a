/*
 * Fills a GateOptions from the command line and checks what can be judged without the
 * configuration. cli::Parse works from the kOptions table and hands an option's id and value to
 * the handle lambda, which only stores them. Stray arguments and the socket path are checked once
 * parsing is over, since the rule for the path depends on --foreground, which may come after
 * --socket.
 */
#include "gate/gate_options.h"

#include <vector>

#include "tools/command_line.h"
#include "platform/system/translate.h"

namespace gate {
namespace {

constexpr const char* kUsage = win::TrNoop("usage: quengate [OPTION]...\n");
constexpr const char* kHelp = win::TrNoop(
    "Serve the sensor chips' I/O ports to the members of one group.\n"
    "\n"
    "  --socket PATH        listen on PATH (default /run/quentor/gate.sock)\n"
    "  --bus devport|sim:FILE\n"
    "                       the ports of /dev/port, or the simulated board of\n"
    "                       scenario FILE (default: the config's, else devport)\n"
    "  --config FILE        allow-list and settings (default /etc/quentor/quengate.conf)\n"
    "  --group NAME         who may connect besides root (default: the config's,\n"
    "                       else quentor)\n"
    "  --user NAME          the system user it serves as once started (default:\n"
    "                       the config's, else quengate)\n"
    "  --foreground         stay in the foreground and log to standard error\n"
    "                       (otherwise: become a daemon, log to syslog, and write\n"
    "                       quengate.pid beside the socket)\n"
    "  --ioports FILE       read the kernel's port regions from FILE instead of\n"
    "                       /proc/ioports (for tests)\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n");

enum { kSocket = 1000, kBus, kConfig, kGroup, kUser, kForeground, kIoports };
// The second field is true for the options whose case in handle reads a value; --foreground is the
// one without. A new option needs an id, a row here, a case in the switch and its lines in kHelp.
constexpr cli::Option kOptions[] = {
    {"socket", true, kSocket}, {"bus", true, kBus},           {"config", true, kConfig},
    {"group", true, kGroup},   {"user", true, kUser},         {"foreground", false, kForeground},
    {"ioports", true, kIoports},
};

}  // namespace

std::optional<int> ParseGateOptions(int argc, char** argv, GateOptions& options) {
  static const cli::Program program{"quengate", kUsage, kHelp};
  // Tells --socket with an empty value from no --socket at all: both leave options.socket empty,
  // which otherwise means the default socket.
  bool socketGiven = false;
  const auto handle = [&options, &socketGiven](int id, const char* value) -> std::string {
    switch (id) {
      case kSocket:
        options.socket = value;
        socketGiven = true;
        break;
      case kBus: options.bus = value; break;
      case kConfig: options.config = value; break;
      case kGroup: options.group = value; break;
      case kUser: options.user = value; break;
      case kForeground: options.foreground = true; break;
      case kIoports: options.ioports = value; break;
      default: break;
    }
    return "";
  };
  std::vector<std::string> operands;
  // A status from the parser already is the exit status, so it is passed on before the operands
  // are looked at.
  if (const auto status = cli::Parse(argc, argv, program, kOptions, handle, operands)) {
    return status;
  }
  if (!operands.empty()) {
    return cli::BadUsage(program, win::Format(win::Tr("unexpected argument \"%s\""), operands.front().c_str()));
  }
  if (socketGiven && options.socket.empty()) {
    return cli::BadUsage(program, win::Tr("--socket needs a path"));
  }
  // A daemon works in /, where a relative path would put its socket and pid
  // file, and its clients would not find it.
  if (!options.foreground && !options.socket.empty() && options.socket.front() != '/') {
    // "--socket gate.sock" ends here unless --foreground is given too. An empty path skips this
    // test, as it stands for the default.
    return cli::BadUsage(program, win::Format(win::Tr("--socket \"%s\" is relative: a daemon needs an "
                                                      "absolute path"),
                                              options.socket.c_str()));
  }
  return std::nullopt;
}

}  // namespace gate
