// Common base of the sensor chip drivers: the module's identity record
// (maker, name, version), the hexadecimal scratch text and the debug dump.
#pragma once

#include <ostream>

class SensorModule {
 public:
  virtual ~SensorModule();

  // Read-only views of the module's own buffers, valid while it lives.
  virtual const char* GetMaker() const;
  virtual const char* GetName() const;
  virtual const char* GetVersion() const;

  // "%02X" for values up to 255, "%04X" above (values above 0xFFFF are
  // outside its use and keep their low 16 bits). Returns the module's hex text
  // buffer, which holds the last formatted value until the next call.
  const char* FormatHex(unsigned value) const;

 protected:
  SensorModule();

  // The text must fit: at most 31 (name) or 7 (version) characters; a longer
  // one is cut to fit.
  void SetModuleName(const char* name);
  void SetModuleVersion(const char* version);

  // One element of the debug dump: "0x", FormatHex(value), " ", then a flush.
  std::ostream& DumpByte(std::ostream& out, unsigned char value) const;

 private:
  char maker_[32];
  char name_[32];
  char version_[8];
  mutable char hexText_[8];
};
