// The one place where the gate touches ports. Backends: /dev/port (each
// one-byte pread/pwrite at offset = port is one IN/OUT done by the kernel,
// which needs CAP_SYS_RAWIO), or the simulated board of sim/ for tests and
// demonstrations. Calls come from every client session's thread at once;
// each single access is atomic, a sequence of them is not (that is what the
// SMBus lock is for).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace gate {

class GateBus {
 public:
  virtual ~GateBus() = default;
  virtual std::uint8_t Read(std::uint16_t port) = 0;
  virtual void Write(std::uint16_t port, std::uint8_t value) = 0;
};

// choice: "devport" or "sim:FILE". nullptr with why when the bus cannot be
// opened (no /dev/port, no right to it, a bad scenario).
std::unique_ptr<GateBus> OpenGateBus(const std::string& choice, std::string& why);

}  // namespace gate
