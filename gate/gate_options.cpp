#include "gate/gate_options.h"

#include <getopt.h>

namespace gate {

const char* GateUsage() {
  return "usage: quengate [OPTION]...\n"
         "Serve the sensor chips' I/O ports to the members of one group.\n"
         "\n"
         "  --socket PATH        listen on PATH (default /run/quentor/gate.sock)\n"
         "  --bus devport|sim:FILE\n"
         "                       the ports of /dev/port, or the simulated board of\n"
         "                       scenario FILE (default: the config's, else devport)\n"
         "  --config FILE        allow-list and settings (default /etc/quentor/quengate.conf)\n"
         "  --group NAME         who may connect besides root (default: the config's,\n"
         "                       else quentor)\n"
         "  --foreground         stay in the foreground and log to standard error\n"
         "                       (otherwise: become a daemon, log to syslog, and write\n"
         "                       quengate.pid beside the socket)\n"
         "  --ioports FILE       read the kernel's port regions from FILE instead of\n"
         "                       /proc/ioports (for tests)\n"
         "  --help               show this text and exit\n"
         "  --version            show the version and exit\n";
}

bool ParseGateOptions(int argc, char** argv, GateOptions& options, std::string& error) {
  enum { kSocket = 1000, kBus, kConfig, kGroup, kForeground, kIoports, kHelp, kVersion };
  static const option longOptions[] = {
      {"socket", required_argument, nullptr, kSocket},
      {"bus", required_argument, nullptr, kBus},
      {"config", required_argument, nullptr, kConfig},
      {"group", required_argument, nullptr, kGroup},
      {"foreground", no_argument, nullptr, kForeground},
      {"ioports", required_argument, nullptr, kIoports},
      {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;
  optind = 1;
  int c = 0;
  while ((c = getopt_long(argc, argv, ":", longOptions, nullptr)) != -1) {
    switch (c) {
      case kSocket: options.socket = optarg; break;
      case kBus: options.bus = optarg; break;
      case kConfig: options.config = optarg; break;
      case kGroup: options.group = optarg; break;
      case kForeground: options.foreground = true; break;
      case kIoports: options.ioports = optarg; break;
      case kHelp: options.help = true; break;
      case kVersion: options.version = true; break;
      case ':':
        error = std::string("option ") + argv[optind - 1] + " needs a value";
        return false;
      default:
        error = std::string("unknown option ") + argv[optind - 1];
        return false;
    }
  }
  if (optind < argc) {
    error = std::string("unexpected argument \"") + argv[optind] + "\"";
    return false;
  }
  return true;
}

}  // namespace gate
