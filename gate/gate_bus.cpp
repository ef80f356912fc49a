#include "gate/gate_bus.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/board.h"

namespace gate {
namespace {

class DevPort : public GateBus {
 public:
  explicit DevPort(int fd) : fd_(fd) {}
  ~DevPort() override { close(fd_); }
  std::uint8_t Read(std::uint16_t port) override {
    std::uint8_t value = 0xFF;
    if (pread(fd_, &value, 1, port) != 1) value = 0xFF;
    return value;
  }
  void Write(std::uint16_t port, std::uint8_t value) override {
    // An OUT reports nothing; neither does this.
    [[maybe_unused]] ssize_t n = pwrite(fd_, &value, 1, port);
  }

 private:
  int fd_;
};

class SimBus : public GateBus {
 public:
  explicit SimBus(std::shared_ptr<sim::Board> board) : board_(std::move(board)) {}
  std::uint8_t Read(std::uint16_t port) override { return board_->ReadByte(port); }
  void Write(std::uint16_t port, std::uint8_t value) override { board_->WriteByte(port, value); }

 private:
  std::shared_ptr<sim::Board> board_;
};

}  // namespace

std::unique_ptr<GateBus> OpenGateBus(const std::string& choice, std::string& why) {
  if (choice == "devport") {
    const int fd = open("/dev/port", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      why = std::string("/dev/port: ") + std::strerror(errno) +
            (errno == EPERM || errno == EACCES
                 ? " (needs CAP_SYS_RAWIO; a kernel in lockdown refuses it to root too)"
                 : "");
      return nullptr;
    }
    return std::make_unique<DevPort>(fd);
  }
  if (choice.rfind("sim:", 0) == 0 && choice.size() > 4) {
    std::shared_ptr<sim::Board> board = sim::Board::Open(choice.substr(4), why);
    if (!board) return nullptr;
    return std::make_unique<SimBus>(std::move(board));
  }
  why = "unknown bus \"" + choice + "\" (devport or sim:FILE)";
  return nullptr;
}

}  // namespace gate
