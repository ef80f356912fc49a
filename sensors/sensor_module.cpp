/*
 * Fills the fixed buffers behind a sensor driver's identity and hex text, each write bounded by
 * the size of its buffer. The constructor sets defaults that a derived driver can replace through
 * the protected setters.
 */
#include "sensors/sensor_module.h"

#include <cstdio>
#include <cstring>

namespace {

template <size_t N>
void CopyText(char (&buffer)[N], const char* text) {
  // A null text is stored as an empty string. snprintf ends the result with a zero even when it
  // has to cut it.
  std::snprintf(buffer, N, "%s", text ? text : "");
}

}  // namespace

SensorModule::SensorModule() : hexText_{} {
  CopyText(maker_, "Tarnwick");
  CopyText(name_, "Ostrel library");
  CopyText(version_, "1.3");
}

SensorModule::~SensorModule() = default;

const char* SensorModule::GetMaker() const { return maker_; }
const char* SensorModule::GetName() const { return name_; }
const char* SensorModule::GetVersion() const { return version_; }

void SensorModule::SetModuleName(const char* name) { CopyText(name_, name); }
void SensorModule::SetModuleVersion(const char* version) { CopyText(version_, version); }

const char* SensorModule::FormatHex(unsigned value) const {
  if (value <= 0xFF) {
    std::snprintf(hexText_, sizeof hexText_, "%02X", value);
  } else {
    std::snprintf(hexText_, sizeof hexText_, "%04X", value & 0xFFFFu);
  }
  return hexText_;
}

std::ostream& SensorModule::DumpByte(std::ostream& out, unsigned char value) const {
  out << "0x" << FormatHex(value) << " ";
  out.flush();
  return out;
}
