/*
 * Passes each port call to the installed backend. A call copies the shared pointer under the lock
 * and works on that copy after releasing it, so slow port traffic does not hold up SetPortBus or
 * other threads' calls.
 */
#include "platform/ports/port_bus.h"

#include <mutex>
#include <utility>

namespace win {
namespace {

// An undriven ISA data bus reads as all ones.
constexpr unsigned char kFloatingBus = 0xFF;

// A function-local static is built on first use, so this also works from another file's static
// initialisers.
std::mutex& BackendLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<PortBus>& Bus() {
  static std::shared_ptr<PortBus> bus;
  return bus;
}

}  // namespace

std::shared_ptr<PortBus> SetPortBus(std::shared_ptr<PortBus> bus) {
  std::lock_guard<std::mutex> guard(BackendLock());
  // The old backend moves out to the caller, so its destructor does not run under the lock.
  return std::exchange(Bus(), std::move(bus));
}

std::shared_ptr<PortBus> GetPortBus() {
  std::lock_guard<std::mutex> guard(BackendLock());
  return Bus();
}

std::uint64_t PortFailures() {
  std::shared_ptr<PortBus> bus = GetPortBus();
  return bus ? bus->Failures() : 0;
}

std::uint16_t PortUnmeasuredLm78Values() {
  std::shared_ptr<PortBus> bus = GetPortBus();
  return bus ? bus->UnmeasuredLm78Values() : 0;
}

bool PortLm75Unmeasured(unsigned char address) {
  std::shared_ptr<PortBus> bus = GetPortBus();
  return bus && bus->Lm75Unmeasured(address);
}

unsigned char ReadPortByte(unsigned short port) {
  std::shared_ptr<PortBus> bus = GetPortBus();
  return bus ? bus->ReadByte(port) : kFloatingBus;
}

void ReadPortBytes(const unsigned short* ports, unsigned char* values, std::size_t n) {
  std::shared_ptr<PortBus> bus = GetPortBus();
  if (bus) {
    bus->ReadBytes(ports, values, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) values[i] = kFloatingBus;
  }
}

unsigned char PortBus::ReadThen(unsigned short port, unsigned char mask, const PortStep* steps,
                               std::size_t n, unsigned char* values) {
  // Filled first, so write steps and the early return below leave 0xFF in their slots.
  for (std::size_t i = 0; i < n; ++i) values[i] = kFloatingBus;
  const unsigned char value = ReadByte(port);
  // With mask 0x02, a value of 0x42 runs the steps, while 0x40 returns here without touching
  // another port.
  if ((value & mask) == 0) return value;
  for (std::size_t i = 0; i < n; ++i) {
    if (steps[i].write) {
      WriteByte(steps[i].port, steps[i].value);
    } else {
      values[i] = ReadByte(steps[i].port);
    }
  }
  return value;
}

unsigned char ReadPortThen(unsigned short port, unsigned char mask, const PortStep* steps,
                           std::size_t n, unsigned char* values) {
  std::shared_ptr<PortBus> bus = GetPortBus();
  if (bus) return bus->ReadThen(port, mask, steps, n, values);
  // The steps are skipped here although the returned 0xFF matches any non-zero mask; callers then
  // find 0xFF in every slot.
  for (std::size_t i = 0; i < n; ++i) values[i] = kFloatingBus;
  return kFloatingBus;
}

void FlushPortWrites() {
  std::shared_ptr<PortBus> bus = GetPortBus();
  if (bus) bus->Flush();
}

void PausePortBus(unsigned ms) {
  std::shared_ptr<PortBus> bus = GetPortBus();
  if (bus) bus->Pause(ms);
}

void WritePortByte(unsigned short port, unsigned char value) {
  std::shared_ptr<PortBus> bus = GetPortBus();
  if (bus) bus->WriteByte(port, value);
}

}  // namespace win
