// Interface of the platform layer: code above the layer may include this header.
// Byte-wide processor I/O ports, the only way to the sensor chips.
//
// ReadPortByte / WritePortByte forward to one process-wide PortBus backend:
// the /dev/port backend (platform/ports/dev_port_bus.h) on a real mainboard, or the
// simulated board of sim/. Like the port instructions they stand for, they
// report no failure. With no backend installed nothing answers on the bus: a
// read gives 0xFF (an undriven ISA data bus floats high) and a write is lost.
#pragma once

#include <memory>

namespace win {

class PortBus {
 public:
  virtual ~PortBus() = default;
  virtual unsigned char ReadByte(unsigned short port) = 0;
  virtual void WriteByte(unsigned short port, unsigned char value) = 0;
  // True for a backend whose SMBus transactions someone else already
  // serialises (the kernel's i2c core, for the hwmon drivers): the programs'
  // SMBus lock then guards nothing and is not taken.
  virtual bool SerialisesSmbus() const { return false; }
};

// Installs the process-wide backend (nullptr removes it) and returns the one
// it replaces. Port operations already running on another thread finish on
// the old backend, which stays alive until they have returned.
std::shared_ptr<PortBus> SetPortBus(std::shared_ptr<PortBus> bus);
std::shared_ptr<PortBus> GetPortBus();

// SerialisesSmbus() of the installed backend; false without one.
bool PortBusSerialisesSmbus();

unsigned char ReadPortByte(unsigned short port);
void WritePortByte(unsigned short port, unsigned char value);

}  // namespace win
