/*
 * Wraps one umockdev testbed, a temporary tree standing in for sysfs. Load fills it from a
 * fixture, and Set then changes single attributes through umockdev. MakeReadFail and Remove work
 * on the files themselves, through paths that RealPath builds on the root folder stored by the
 * constructor.
 */
#include "tests/hwmon/hwmon_testbed.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <umockdev.h>

namespace testing_support {

HwmonTestbed::HwmonTestbed() : testbed_(umockdev_testbed_new()) {
  gchar* root = umockdev_testbed_get_root_dir(testbed_);
  root_ = root;
  // The string from umockdev belongs to the caller, so it is freed once root_ holds its own copy.
  g_free(root);
  ::chmod(root_.c_str(), 0755);
}

HwmonTestbed::~HwmonTestbed() { g_object_unref(testbed_); }

bool HwmonTestbed::Faked() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr;
}

bool HwmonTestbed::Load(const std::string& name) {
  const std::string path = std::string(QUENTOR_SOURCE_DIR) + "/tests/hwmon/fixtures/" + name +
                           ".umockdev";
  GError* error = nullptr;
  const bool ok = umockdev_testbed_add_from_file(testbed_, path.c_str(), &error);
  if (!ok) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error != nullptr ? error->message : "?");
    g_clear_error(&error);
  }
  return ok;
}

void HwmonTestbed::Set(const std::string& device, const std::string& attribute,
                       const std::string& text) {
  umockdev_testbed_set_attribute(testbed_, device.c_str(), attribute.c_str(), text.c_str());
}

std::string HwmonTestbed::RealPath(const std::string& device, const std::string& attribute) const {
  // The device already begins with /sys, so root R gives R/sys/devices/.../temp1_input.
  return root_ + device + "/" + attribute;
}

void HwmonTestbed::MakeReadFail(const std::string& device, const std::string& attribute) {
  // symlink never replaces an existing file, hence the unlink first.
  const std::string path = RealPath(device, attribute);
  ::unlink(path.c_str());
  if (::symlink("/proc/self/mem", path.c_str()) != 0) std::perror(path.c_str());
}

void HwmonTestbed::Remove(const std::string& device, const std::string& attribute) {
  ::unlink(RealPath(device, attribute).c_str());
}

}  // namespace testing_support
