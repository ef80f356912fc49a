#include "gate/gate_bus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ports/dev_port_bus.h"
#include "sim/board.h"
#include "platform/system/translate.h"

namespace gate {

std::shared_ptr<win::PortBus> OpenGateBus(const std::string& choice, std::string& why) {
  if (choice == "devport") {
    // Opened now, so that a gate without the right to the ports says so at
    // start-up instead of serving 0xFF, and so that it can give the right up.
    const int fd = open(win::kDevPortPath, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      why = err == EPERM || err == EACCES
                ? win::Format(win::Tr("%s: %s (needs CAP_SYS_RAWIO; a kernel in lockdown refuses it to root too)"),
                              win::kDevPortPath, std::strerror(err))
                : std::string(win::kDevPortPath) + ": " + std::strerror(err);
      return nullptr;
    }
    return std::make_shared<win::DevPortBus>(win::kDevPortPath, fd);
  }
  if (choice.rfind("sim:", 0) == 0 && choice.size() > 4) {
    return sim::Board::Open(choice.substr(4), why);
  }
  why = win::Format(win::Tr("unknown bus \"%s\" (devport or sim:FILE)"), choice.c_str());
  return nullptr;
}

}  // namespace gate
