// Installs a port bus backend for one test and puts the previous one back.
#pragma once

#include <memory>

#include "platform/ports/port_bus.h"

namespace testing_support {

class ScopedPortBus {
 public:
  explicit ScopedPortBus(std::shared_ptr<win::PortBus> bus) : previous_(win::SetPortBus(std::move(bus))) {}
  ~ScopedPortBus() { win::SetPortBus(previous_); }
  ScopedPortBus(const ScopedPortBus&) = delete;
  ScopedPortBus& operator=(const ScopedPortBus&) = delete;

 private:
  std::shared_ptr<win::PortBus> previous_;
};

}  // namespace testing_support
