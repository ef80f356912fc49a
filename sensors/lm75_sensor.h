// Driver of one LM75 temperature sensor behind the mainboard's PIIX4 SMBus
// host, driven directly through the host's I/O registers. The caller holds
// the module's SMBus lock around ReadTemperature().
#pragma once

#include <ostream>

#include "sensors/regs/lm75_regs.h"
#include "sensors/regs/piix4_smbus_regs.h"
#include "sensors/sensor_module.h"
#include "sensors/smbus_lock.h"

class Lm75Sensor : public SensorModule {
 public:
  // SMBus base 0xE800, slave 0x49, lock without a handle; no hardware
  // access and no mutex is opened.
  Lm75Sensor();
  ~Lm75Sensor() override;

  // Stores both values; no hardware access.
  void Configure(int smbusBase, unsigned char slaveAddress);
  int GetSmbusBase() const { return smbusBase_; }
  unsigned char GetSlaveAddress() const { return slaveAddress_; }

  // One read-word-data transaction of the temperature register: set up and
  // start it, sleep 5 ms (the host is not polled), then take the data when
  // the host reports completion, or clear a device error. A transaction that
  // has not completed by then leaves the last completed reading in place.
  void ReadTemperature();

  // One transaction like ReadTemperature's, whose data are not kept: true
  // unless the host reports no acknowledge from the slave, or no host answers
  // at the base at all (its status reads 0xFF, an empty ISA port). A
  // transaction still running after 5 ms counts as an answer (it cannot be
  // told apart). The caller holds the lock; the reading stays as it was.
  bool Acknowledges();

  // High byte (0..255) + 0.5 x half flag + offset, in degrees C.
  double GetTemperature(int offset) const;

  unsigned char GetHighByte() const { return highByte_; }
  unsigned char GetHalfFlag() const { return halfFlag_; }

  // The module's own handle on the shared SMBus mutex; the measurement cycle
  // acquires and releases it around ReadTemperature().
  SmbusLock& Lock() { return lock_; }

  // Debug dump: the high byte and the half flag, each "0x" + hex + " ".
  friend std::ostream& operator<<(std::ostream& out, const Lm75Sensor& sensor);

 private:
  enum class Outcome { kCompleted, kDeviceError, kIncomplete };
  // Steps 1 to 7 of the read; data0/data1 are set when completed.
  Outcome Transact(unsigned char& status, unsigned char& data0, unsigned char& data1);

  SmbusLock lock_;
  int smbusBase_;
  unsigned char slaveAddress_;
  unsigned char highByte_;
  unsigned char halfFlag_;
};
