// A faked sysfs for the hwmon tests: umockdev's testbed, loaded with the
// hand-written fixtures of tests/hwmon/fixtures, which libsensors in this
// process and in every child it starts (they inherit LD_PRELOAD and
// UMOCKDEV_DIR) sees as /sys. One testbed at a time per process.
#pragma once

#include <string>

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace testing_support {

// The hwmon class devices of the fixtures, as umockdev names them.
inline constexpr const char kLm78Device[] = "/sys/devices/platform/lm78.656/hwmon/hwmon0";
inline constexpr const char kLm75CpuDevice[] =
    "/sys/devices/pci0000:00/0000:00:07.3/i2c-0/0-0049/hwmon/hwmon1";
inline constexpr const char kNct6775Device[] = "/sys/devices/platform/nct6775.656/hwmon/hwmon3";

class HwmonTestbed {
 public:
  // An empty testbed that every user can read (the monitor also runs as nobody).
  HwmonTestbed();
  ~HwmonTestbed();
  HwmonTestbed(const HwmonTestbed&) = delete;
  HwmonTestbed& operator=(const HwmonTestbed&) = delete;

  // Whether the program runs under the preload, so that the testbed is /sys.
  static bool Faked();

  // Adds the devices of fixture NAME (tests/hwmon/fixtures/NAME.umockdev).
  bool Load(const std::string& name);
  // Gives an attribute a new text, as the kernel's next refresh would.
  void Set(const std::string& device, const std::string& attribute, const std::string& text);
  // From now on the attribute answers every read with EIO, as the kernel does
  // for a sensor that faults (it becomes a link to /proc/self/mem, whose
  // first page is never mapped).
  void MakeReadFail(const std::string& device, const std::string& attribute);
  // Removes a device's attribute file.
  void Remove(const std::string& device, const std::string& attribute);

 private:
  std::string RealPath(const std::string& device, const std::string& attribute) const;
  UMockdevTestbed* testbed_;
  std::string root_;
};

}  // namespace testing_support
