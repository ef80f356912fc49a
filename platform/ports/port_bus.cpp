#include "platform/ports/port_bus.h"

#include <mutex>
#include <utility>

namespace win {
namespace {

// An undriven ISA data bus reads as all ones.
constexpr unsigned char kFloatingBus = 0xFF;

std::mutex& BusLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<PortBus>& Bus() {
  static std::shared_ptr<PortBus> bus;
  return bus;
}

}  // namespace

std::shared_ptr<PortBus> SetPortBus(std::shared_ptr<PortBus> bus) {
  std::lock_guard<std::mutex> guard(BusLock());
  return std::exchange(Bus(), std::move(bus));
}

std::shared_ptr<PortBus> GetPortBus() {
  std::lock_guard<std::mutex> guard(BusLock());
  return Bus();
}

bool PortBusSerialisesSmbus() {
  std::shared_ptr<PortBus> bus = GetPortBus();
  return bus && bus->SerialisesSmbus();
}

unsigned char ReadPortByte(unsigned short port) {
  std::shared_ptr<PortBus> bus = GetPortBus();
  return bus ? bus->ReadByte(port) : kFloatingBus;
}

void WritePortByte(unsigned short port, unsigned char value) {
  std::shared_ptr<PortBus> bus = GetPortBus();
  if (bus) bus->WriteByte(port, value);
}

}  // namespace win
