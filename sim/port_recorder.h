// A port bus that passes every access on to another one and keeps a list of
// them: what tests assert when they check the bytes a driver puts on the bus.
#pragma once

#include <memory>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <vector>

#include "platform/ports/port_bus.h"

namespace sim {

struct PortAccess {
  bool write = false;
  unsigned short port = 0;
  unsigned char value = 0;  // written, or returned by the read
  bool operator==(const PortAccess&) const = default;
};

// "out 0xE804 <- 0x93" / "in 0xE800 -> 0x02", for test failure messages.
inline std::ostream& operator<<(std::ostream& os, const PortAccess& a) {
  char text[32];
  std::snprintf(text, sizeof text, a.write ? "out 0x%04X <- 0x%02X" : "in 0x%04X -> 0x%02X",
                a.port, a.value);
  return os << text;
}

class PortRecorder : public win::PortBus {
 public:
  explicit PortRecorder(std::shared_ptr<win::PortBus> inner);

  unsigned char ReadByte(unsigned short port) override;
  void WriteByte(unsigned short port, unsigned char value) override;

  std::vector<PortAccess> Accesses() const;
  std::vector<PortAccess> Writes() const;
  void Clear();

 private:
  std::shared_ptr<win::PortBus> inner_;
  mutable std::mutex lock_;
  std::vector<PortAccess> accesses_;
};

}  // namespace sim
