// Interface of the platform layer: code above the layer may include this header.
// Byte-wide processor I/O ports, the only way to the sensor chips.
//
// ReadPortByte / WritePortByte forward to one process-wide PortBus backend:
// the /dev/port backend (platform/ports/dev_port_bus.h) on a real mainboard, or the
// simulated board of sim/. Like the port instructions they stand for, they
// report no failure. With no backend installed nothing answers on the bus: a
// read gives 0xFF (an undriven ISA data bus floats high) and a write is lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace win {

// A lock over the SMBus host that the bus's server arbitrates between all
// its clients, whatever their user (quengate's). Recursive for its holder,
// like the named mutex it replaces; a holder that goes away without
// releasing it abandons it, and the next to obtain it is told so.
enum class BusLockWait { kObtained, kAbandoned, kTimeout, kFailed };

class BusLock {
 public:
  virtual ~BusLock() = default;
  // Waits at most ms milliseconds (0xFFFFFFFF: for ever).
  virtual BusLockWait Wait(unsigned ms) = 0;
  // One level of this handle's hold; false when it holds none.
  virtual bool Release() = 0;
};

// One step of a sequence that a read guards (PortBus::ReadThen).
struct PortStep {
  unsigned short port;
  bool write;
  unsigned char value;  // what a write writes
};

class PortBus {
 public:
  virtual ~PortBus() = default;
  virtual unsigned char ReadByte(unsigned short port) = 0;
  virtual void WriteByte(unsigned short port, unsigned char value) = 0;
  // Reads ports[0..n) in that order, each once, as n ReadByte calls would; a
  // backend with a round trip per read (the gate) does them in one.
  virtual void ReadBytes(const unsigned short* ports, unsigned char* values, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) values[i] = ReadByte(ports[i]);
  }
  // Reads port and, when the value has a bit of mask set, runs steps[0..n)
  // in order, as the single calls would; a read step's value goes to
  // values[i] (0xFF for every step when they do not run, and for writes).
  // Returns the value read. A backend with a round trip per read (the gate)
  // does it all in one.
  virtual unsigned char ReadThen(unsigned short port, unsigned char mask, const PortStep* steps,
                                 std::size_t n, unsigned char* values);
  // Sends writes that the backend holds back (the gate posts them in
  // batches). The drivers call it before each wait, so that what they
  // started runs while they wait.
  virtual void Flush() {}
  // The driver's next operations must reach the chips at least ms after
  // those it has made (an SMBus transaction it started needs the time).
  // Flushes like Flush; a backend whose operations are done elsewhere (the
  // gate) keeps the pause there, where the bus is. The driver still waits
  // itself: a direct bus keeps nothing.
  virtual void Pause(unsigned ms) {
    static_cast<void>(ms);
    Flush();
  }
  // A handle on the bus's own SMBus lock, or nullptr for a bus that has none
  // (the process then serialises with the named mutex of its user). A bus
  // whose transactions someone else already serialises gives a
  // SerialisedBusLock.
  virtual std::unique_ptr<BusLock> OpenBusLock() { return nullptr; }
  // How many port operations (reads, writes, lock waits) since the backend
  // was made did not reach the bus: the gate's connection was lost. A read
  // among them gave 0xFF, which is no value of any chip, and a write was
  // dropped. Callers compare it before and after a reading to tell a failed
  // read from a measurement. Any thread; 0 for a backend that cannot fail so.
  virtual std::uint64_t Failures() const { return 0; }
  // The chip values behind which the backend has no measurement. A backend
  // that stands in for the chips with values it gets elsewhere (the kernel's
  // drivers, hwmon/kernel_board.h) leaves a register at the chip's power-on
  // value until it has a value for it, or for good when there is none to get;
  // such a register reads like a measurement and is none. The answer is for
  // the reads made so far. Any thread; none for a bus on the chips
  // themselves.
  // Bit i (0 to 10) stands for the LM78's value register 0x20 + i: IN0 to
  // IN6, the temperature, fans 1 to 3.
  virtual std::uint16_t UnmeasuredLm78Values() const { return 0; }
  // The temperature of the LM75 at this 7-bit SMBus address.
  virtual bool Lm75Unmeasured(unsigned char address) const {
    static_cast<void>(address);
    return false;
  }
};

// The SMBus lock of a backend whose transactions someone else already
// serialises (the kernel's i2c core, for the hwmon drivers): there is nothing
// to wait for, so every wait obtains it at once; it counts its holds as the
// others do.
class SerialisedBusLock : public BusLock {
 public:
  BusLockWait Wait(unsigned) override {
    ++depth_;
    return BusLockWait::kObtained;
  }
  bool Release() override {
    if (depth_ == 0) return false;
    --depth_;
    return true;
  }

 private:
  unsigned depth_ = 0;
};

// Installs the process-wide backend (nullptr removes it) and returns the one
// it replaces. Port operations already running on another thread finish on
// the old backend, which stays alive until they have returned.
std::shared_ptr<PortBus> SetPortBus(std::shared_ptr<PortBus> bus);
std::shared_ptr<PortBus> GetPortBus();

// Failures() of the installed backend; 0 without one (a bus that is not
// there reads 0xFF as an empty ISA bus does: that is a reading of the bus).
std::uint64_t PortFailures();
// UnmeasuredLm78Values() and Lm75Unmeasured() of the installed backend; none
// without one.
std::uint16_t PortUnmeasuredLm78Values();
bool PortLm75Unmeasured(unsigned char address);

unsigned char ReadPortByte(unsigned short port);
// n reads in order (PortBus::ReadBytes): for a driver whose next reads do not
// depend on the values of these.
void ReadPortBytes(const unsigned short* ports, unsigned char* values, std::size_t n);
void WritePortByte(unsigned short port, unsigned char value);
// PortBus::ReadThen of the installed backend: for a driver whose next steps
// depend on one bit of a status it reads.
unsigned char ReadPortThen(unsigned short port, unsigned char mask, const PortStep* steps,
                           std::size_t n, unsigned char* values);
// Flush() of the installed backend.
void FlushPortWrites();
// Pause(ms) of the installed backend.
void PausePortBus(unsigned ms);

}  // namespace win
