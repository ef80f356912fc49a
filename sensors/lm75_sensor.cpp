#include "sensors/lm75_sensor.h"

#include "platform/ports/port_bus.h"
#include "sensors/sensor_sleep.h"

namespace {

// The host is given this long to finish a read-word-data transaction; it is
// not polled.
constexpr unsigned kTransactionWaitMs = 5;

}  // namespace

Lm75Sensor::Lm75Sensor()
    : smbusBase_(piix4::kDefaultSmbusBase),
      slaveAddress_(lm75::kDefaultAddress),
      highByte_(0),
      halfFlag_(0) {
  SetModuleName("Ostrel LM75 library");
  SetModuleVersion("1.3");
}

Lm75Sensor::~Lm75Sensor() = default;

void Lm75Sensor::Configure(int smbusBase, unsigned char slaveAddress) {
  smbusBase_ = smbusBase;
  slaveAddress_ = slaveAddress;
}

Lm75Sensor::Outcome Lm75Sensor::Transact(unsigned char& status, unsigned char& data0,
                                          unsigned char& data1) {
  const unsigned short base = static_cast<unsigned short>(smbusBase_ & 0xFFFF);
  auto reg = [base](int offset) { return static_cast<unsigned short>(base + offset); };

  win::WritePortByte(reg(piix4::kHostAddress), piix4::HostAddressByte(slaveAddress_, true));
  win::WritePortByte(reg(piix4::kHostCommand), lm75::kRegTemperature);
  win::WritePortByte(reg(piix4::kHostControl), piix4::kStartReadWordData);
  // Kept at the bus too: through the gate these writes and the status read
  // below could otherwise be done late and back to back.
  SensorBusWait(kTransactionWaitMs);

  // On a completed transaction: the data, then the write that clears the
  // status; on a failed one: the status again, cleared of the device error.
  // One exchange each through the gate.
  const win::PortStep completed[] = {{reg(piix4::kHostData0), false, 0},
                                     {reg(piix4::kHostData1), false, 0},
                                     {reg(piix4::kHostStatus), true, piix4::kStatusComplete}};
  unsigned char values[3];
  status = win::ReadPortThen(reg(piix4::kHostStatus), piix4::kStatusComplete, completed, 3, values);
  if (status & piix4::kStatusComplete) {
    data0 = values[0];
    data1 = values[1];
    return Outcome::kCompleted;
  }
  const win::PortStep failed[] = {{reg(piix4::kHostStatus), true, piix4::kStatusDeviceError}};
  if (win::ReadPortThen(reg(piix4::kHostStatus), piix4::kStatusDeviceError, failed, 1, values) &
      piix4::kStatusDeviceError) {
    return Outcome::kDeviceError;
  }
  return Outcome::kIncomplete;
}

void Lm75Sensor::ReadTemperature() {
  unsigned char status = 0, data0 = 0, data1 = 0;
  if (Transact(status, data0, data1) == Outcome::kCompleted) {
    // The LM75 sends its most significant byte first, so data0 holds the whole degrees and data1
    // the half-degree bit.
    highByte_ = data0;
    halfFlag_ = (data1 & lm75::kHalfDegreeBit) ? 1 : 0;
  }
}

bool Lm75Sensor::Acknowledges() {
  unsigned char status = 0, data0 = 0, data1 = 0;
  const Outcome outcome = Transact(status, data0, data1);
  // An empty port's 0xFF also has the completion bit set, so Transact reports it as completed and
  // the status itself must be checked.
  return outcome != Outcome::kDeviceError && status != 0xFF;
}

// High byte 45, half flag 1 and offset -2 give 43.5.
double Lm75Sensor::GetTemperature(int offset) const {
  return static_cast<double>(highByte_) + 0.5 * halfFlag_ + offset;
}

std::ostream& operator<<(std::ostream& out, const Lm75Sensor& sensor) {
  sensor.DumpByte(out, sensor.highByte_);
  sensor.DumpByte(out, sensor.halfFlag_);
  return out;
}
