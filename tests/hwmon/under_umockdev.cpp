// Links into a test program that fakes sysfs with umockdev: the program has to
// start with libumockdev-preload loaded, which is what umockdev-wrapper does.
// Before main, a program started without it starts itself again with it, so
// that ctest (and a developer) can run it like any other test.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/hwmon/hwmon_testbed.h"

namespace {

constexpr const char kPreload[] = "libumockdev-preload.so.0";

__attribute__((constructor)) void RunUnderUmockdevPreload(int, char** argv, char**) {
  if (testing_support::HwmonTestbed::Faked()) return;
  const char* preload = std::getenv("LD_PRELOAD");
  std::string value = kPreload;
  if (preload != nullptr && *preload != '\0') value += std::string(" ") + preload;
  setenv("LD_PRELOAD", value.c_str(), 1);
  execv("/proc/self/exe", argv);
  // exec failed: HwmonTestbed reports that sysfs is not faked.
}

}  // namespace
