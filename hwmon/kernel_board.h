// The default wiring of --board hwmon: the LM78 and the LM75s as the kernel's
// lm78 and lm75 drivers publish them, read through libsensors with an empty
// configuration (pin values, no compute lines) and put back into the register
// models of sim/, behind the port bus. The monitor's own drivers then run
// unchanged: same conversions, same profile (P5V/P12V/M12V/M5V, the SYS/CPU/
// PWR offsets and the fan divisors keep their meaning), same texts as direct
// access to the same chips.
//
// Where the models sit: the LM78's index port is its ISA address + 5 (the
// kernel's lm78-isa-0290 answers at 0x295/0x296); the SMBus host at the I/O
// base in its i2c adapter's name ("SMBus PIIX4 adapter at e800"), or at the
// default 0xE800 when the name has none; each lm75 chip is a slave at its own
// address. So a profile that is right for direct access to a board is right
// for it here.
//
// When the chips are read: writing the LM78's index port to the value window
// (0x60) or a value register reads the eleven values (11 sysfs files); writing
// it to 0x47 reads the fan divisors (they change only when someone writes
// fanN_div, and the monitor reads 0x47 when it configures the LM78); starting
// an SMBus transaction reads the addressed LM75 (1 file).
// The kernel caches its readings (the lm78 driver for about 1.5 s), so values
// change between cycles as it refreshes them. A transaction completes at once
// (libsensors has read the value before it starts); the LM75 driver's 5 ms wait
// stays and changes nothing visible. The kernel serialises its i2c bus, so the
// SMBus lock is the bus's own, obtained at once (win::SerialisedBusLock).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hwmon/sensors_library.h"
#include "hwmon/wired_input.h"
#include "platform/ports/port_bus.h"
#include "sim/board.h"
#include "sim/board_model.h"

namespace hwmon {

// The chips of the default wiring, by libsensors' names.
constexpr const char* kLm78Pattern = "lm78-*";
constexpr const char* kLm75Pattern = "lm75-*";

// The LM75s the default wiring puts on its SMBus: the lm75 chips on an i2c
// bus at a 7-bit address, in libsensors' order.
std::vector<const sensors_chip_name*> SmbusLm75s(const SensorsLibrary& library);

// Whether an LM75 sits where the profile's defaults read one: Port0LM75 0x49
// (the CPU temperature), Port1LM75 0x48 (the PWR temperature).
bool AtDefaultLm75Address(const sensors_chip_name* chip);

class KernelBoard : public win::PortBus {
 public:
  // Looks for the chips; every chip or input that is missing is named once
  // (Report). The board is usable whatever was found.
  explicit KernelBoard(std::shared_ptr<const SensorsLibrary> library);

  // At least one of the wired chips was found.
  bool HasChips() const { return lm78_.has_value() || !lm75_.empty(); }

  unsigned char ReadByte(unsigned short port) override;
  void WriteByte(unsigned short port, unsigned char value) override;
  std::unique_ptr<win::BusLock> OpenBusLock() override {
    return std::make_unique<win::SerialisedBusLock>();
  }
  // A register is unmeasured while the kernel has never given a number for
  // it (or does not publish the feature): it holds the chip's power-on
  // value. Once read, a register keeps its last good value and counts as
  // measured.
  std::uint16_t UnmeasuredLm78Values() const override;
  bool Lm75Unmeasured(unsigned char address) const override;

 private:
  struct Lm78Inputs {
    std::optional<WiredInput> in[7];
    std::optional<WiredInput> temp;
    std::optional<WiredInput> fan[3];
    std::optional<WiredInput> fanDiv[2];  // fan 3's divisor is fixed
  };
  struct Lm75Input {
    std::uint8_t address;
    WiredInput temp;
    bool measured = false;  // a good value has been read
  };

  void FindLm78(const std::vector<std::string>& found);
  void FindLm75s(const std::vector<std::string>& found);
  void ReadLm78Values();
  void ReadLm78Divisors();
  void ReadLm75(std::uint8_t address);
  int FanDivisor(int fan) const;

  std::shared_ptr<const SensorsLibrary> library_;
  mutable std::mutex lock_;
  sim::BoardModel model_{};
  sim::BoardStats stats_{};
  std::optional<Lm78Inputs> lm78_;
  // Bit i: value register 0x20 + i has had no good read (all of them until
  // the first read; a missing feature's for good).
  std::uint16_t lm78Unmeasured_ = (1u << 11) - 1;
  std::vector<Lm75Input> lm75_;
};

}  // namespace hwmon
