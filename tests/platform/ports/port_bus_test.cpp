// The port layer: forwarding to the process-wide backend, the /dev/port
// backend (against a plain file, where offset = port as well), and the
// device namespace with the \\.\$QUENGATE probe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "platform/ports/dev_port_bus.h"
#include "platform/ports/device_namespace.h"
#include "platform/ports/hardware_port_bus.h"
#include "platform/ports/port_bus.h"
#include "tests/platform/scoped_port_bus.h"
#include "tests/platform/temp_folder.h"

namespace {

using testing_support::ScopedPortBus;
using testing_support::TempFolder;

// A backend held in memory that also logs its writes in order. A port never written reads 0x00,
// which tells an answer from this bus apart from the 0xFF given when no backend is installed.
struct MapBus : win::PortBus {
  std::map<unsigned short, unsigned char> ports;
  std::vector<std::pair<unsigned short, unsigned char>> writes;
  unsigned char ReadByte(unsigned short port) override { return ports.count(port) ? ports[port] : 0x00; }
  void WriteByte(unsigned short port, unsigned char value) override {
    writes.emplace_back(port, value);
    ports[port] = value;
  }
};

TEST(PortBus, ForwardsToTheInstalledBackendAndFloatsHighWithoutOne) {
  auto bus = std::make_shared<MapBus>();
  {
    ScopedPortBus scoped(nullptr);
    EXPECT_EQ(win::ReadPortByte(0x295), 0xFF);
    win::WritePortByte(0x295, 0x60);  // lost, and no crash
  }
  {
    ScopedPortBus scoped(bus);
    EXPECT_EQ(win::GetPortBus(), bus);
    win::WritePortByte(0xE804, 0x93);
    EXPECT_EQ(win::ReadPortByte(0xE804), 0x93);
    // 0x00 rather than 0xFF shows that the read of an unwritten port also reached the map.
    EXPECT_EQ(win::ReadPortByte(0xE805), 0x00);
  }
  EXPECT_NE(win::GetPortBus(), bus);
  // A single entry means that the earlier 0x60, written while no backend was installed, was
  // dropped and not kept for the next one.
  ASSERT_EQ(bus->writes.size(), 1u);
  EXPECT_EQ(bus->writes[0].first, 0xE804);
  EXPECT_EQ(bus->writes[0].second, 0x93);
}

// Reads that go together reach a backend without its own ReadBytes as single
// reads in their order, and float high without a backend.
TEST(PortBus, ReadsTogetherAreTheSingleReadsInOrder) {
  // Each read returns its own position in the sequence, so the values show which read filled which
  // slot, whatever port was asked.
  struct OrderBus : MapBus {
    std::vector<unsigned short> reads;
    unsigned char ReadByte(unsigned short port) override {
      reads.push_back(port);
      return static_cast<unsigned char>(reads.size());
    }
  };
  // 0x296 appears twice on purpose: merging equal ports or sorting them would change both the
  // recorded order and the expected values 1, 2, 3.
  const unsigned short ports[3] = {0x296, 0xE805, 0x296};
  // Starts at zero so that the 0xFF values checked below must have been stored by the call.
  unsigned char values[3] = {};
  {
    ScopedPortBus scoped(nullptr);
    win::ReadPortBytes(ports, values, 3);
    EXPECT_EQ(std::vector<unsigned char>(values, values + 3), std::vector<unsigned char>(3, 0xFF));
  }
  auto bus = std::make_shared<OrderBus>();
  ScopedPortBus scoped(bus);
  win::ReadPortBytes(ports, values, 3);
  EXPECT_EQ(bus->reads, std::vector<unsigned short>(ports, ports + 3));
  EXPECT_EQ(std::vector<unsigned char>(values, values + 3), (std::vector<unsigned char>{1, 2, 3}));
}

TEST(DevPortBus, ReadsAndWritesTheByteAtOffsetPort) {
  TempFolder folder;
  const std::string path = folder.File("port");
  // One byte for each 16-bit port, 0 to 0xFFFF, so the highest port lands on the last byte and a
  // write there must not lengthen the file.
  testing_support::WriteFile(path, std::string(0x10000, '\0'));
  win::DevPortBus bus(path);
  bus.WriteByte(0x295, 0x47);
  bus.WriteByte(0xFFFF, 0xA5);
  std::string bytes = testing_support::ReadFile(path);
  ASSERT_EQ(bytes.size(), 0x10000u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0x295]), 0x47);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0xFFFF]), 0xA5);
  // The search starts just past the first written byte and must run to 0xFFFF, which proves that
  // no byte between the two writes was touched.
  EXPECT_EQ(bytes.find_first_not_of('\0', 0x296), 0xFFFFu);
  EXPECT_EQ(bus.ReadByte(0x295), 0x47);
  EXPECT_EQ(bus.ReadByte(0x296), 0x00);
}

TEST(DevPortBus, WithoutTheDeviceReadsFloatHighAndWritesAreLost) {
  TempFolder folder;
  const std::string path = folder.File("missing");
  win::DevPortBus bus(path);
  EXPECT_EQ(bus.ReadByte(0x296), 0xFF);
  bus.WriteByte(0x295, 0x60);
  // The write must not create the file as a side effect of opening it.
  EXPECT_FALSE(testing_support::Exists(path));
  // The device appearing later (a driver loaded after start) is picked up.
  testing_support::WriteFile(path, std::string(0x300, '\x11'));
  // The same bus object has already failed to open this path, so that failure must not be
  // remembered. The 0x300 bytes are enough to cover offset 0x296.
  EXPECT_EQ(bus.ReadByte(0x296), 0x11);
}

TEST(DevPortBus, ProbeTellsMissingFromRefused) {
  TempFolder folder;
  EXPECT_EQ(win::ProbeDevPort(folder.File("none")), win::ERROR_FILE_NOT_FOUND);
  // A missing parent folder counts as a missing device too, the same result as a missing file.
  EXPECT_EQ(win::ProbeDevPort(folder.File("none/port")), win::ERROR_FILE_NOT_FOUND);
  // A directory cannot be opened for writing, whoever runs the test.
  EXPECT_EQ(win::ProbeDevPort(folder.Path()), win::ERROR_ACCESS_DENIED);
  testing_support::WriteFile(folder.File("port"), "x");
  EXPECT_EQ(win::ProbeDevPort(folder.File("port")), win::ERROR_SUCCESS);
}

// Opens the gate by its device path for reading. The caller owns the returned file, which is null
// on failure, and the reason goes to *error.
std::unique_ptr<win::DeviceFile> OpenGate(win::DWORD* error) {
  return win::CreateFileA(win::kQuengatePath, win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING,
                          win::FILE_ATTRIBUTE_NORMAL, nullptr, error);
}

// On this machine the kernel has no /dev/port, so the hardware probe fails and
// the monitor must refuse to start; where /dev/port is usable it succeeds.
TEST(DevPortBus, GateOfTheHardwareBackendFollowsDevPort) {
  ScopedPortBus keep(nullptr);
  // No gate answers there: the hardware backend takes /dev/port itself.
  testing_support::TempFolder folder;
  ::setenv("QUENTOR_GATE", folder.File("no-gate.sock").c_str(), 1);
  win::InstallHardwarePortBus();
  ::unsetenv("QUENTOR_GATE");
  // Permission bits are not enough: Linux can still refuse to open /dev/port to a process without
  // the raw I/O capability. The probe therefore has to succeed as well.
  const bool usable = ::access(win::kDevPortPath, R_OK | W_OK) == 0 &&
                      win::ProbeDevPort() == win::ERROR_SUCCESS;
  // A value that is no expected result. If the open left it untouched, the success check would
  // fail on a usable machine and the comparison with GetLastError() on any other.
  win::DWORD error = 12345;
  std::unique_ptr<win::DeviceFile> gate = OpenGate(&error);
  EXPECT_EQ(gate != nullptr, usable);
  EXPECT_EQ(error == win::ERROR_SUCCESS, usable);
  if (!usable) {
    EXPECT_EQ(win::GetLastError(), error);
    EXPECT_EQ(win::ReadPortByte(0x295), 0xFF);  // nothing answers without the right
  }
  // Device names are shared by the whole process, so the gate is removed before other tests run.
  win::UnregisterDevice(win::kQuengateDevice);
}

TEST(DeviceNamespace, OpensRegisteredDevicesOnly) {
  std::vector<win::DWORD> seenAccess;
  win::DWORD verdict = win::ERROR_SUCCESS;
  // The provider captures both locals by reference: changing verdict later changes the answer of
  // the next open, and the device must be unregistered before this test returns. The checks here
  // are all EXPECT, so a failed one does not skip that step.
  win::RegisterDevice("TestDev", [&](win::DWORD access) {
    seenAccess.push_back(access);
    return verdict;
  });
  struct Case {
    const char* path;
    win::DWORD disposition;
    win::DWORD expected;
  } cases[] = {
      {"\\\\.\\TestDev", win::OPEN_EXISTING, win::ERROR_SUCCESS},
      {"\\\\.\\TESTDEV", win::OPEN_EXISTING, win::ERROR_SUCCESS},  // names ignore case
      {"\\\\.\\testdev", win::OPEN_EXISTING, win::ERROR_SUCCESS},
      {"\\\\.\\OtherDev", win::OPEN_EXISTING, win::ERROR_FILE_NOT_FOUND},
      {"\\\\.\\", win::OPEN_EXISTING, win::ERROR_FILE_NOT_FOUND},
      {"TestDev", win::OPEN_EXISTING, win::ERROR_PATH_NOT_FOUND},
      {"/dev/null", win::OPEN_EXISTING, win::ERROR_PATH_NOT_FOUND},
      {"\\\\.\\TestDev", 1 /* CREATE_NEW */, win::ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Reset for every case so that a successful open must write ERROR_SUCCESS itself and cannot
    // pass on a value left by the previous case.
    win::DWORD error = 999;
    auto file = win::CreateFileA(c.path, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                                 c.disposition, win::FILE_ATTRIBUTE_NORMAL, nullptr, &error);
    EXPECT_EQ(error, c.expected) << c.path;
    EXPECT_EQ(file != nullptr, c.expected == win::ERROR_SUCCESS) << c.path;
    if (file) {
      EXPECT_EQ(file->Name(), std::string(c.path).substr(4));
    }
  }
  // Only the three spellings of TestDev opened with OPEN_EXISTING reach the provider. The
  // CREATE_NEW case names the same device but is rejected before the provider is asked.
  EXPECT_EQ(seenAccess.size(), 3u);
  EXPECT_EQ(seenAccess[0], win::GENERIC_READ | win::GENERIC_WRITE);

  win::DWORD error = 0;
  EXPECT_EQ(win::CreateFileA(nullptr, 0, 0, nullptr, win::OPEN_EXISTING, 0, nullptr, &error), nullptr);
  EXPECT_EQ(error, win::ERROR_INVALID_PARAMETER);

  verdict = win::ERROR_ACCESS_DENIED;  // the provider's answer is the open's
  EXPECT_EQ(win::CreateFileA("\\\\.\\TestDev", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING,
                             0, nullptr, &error),
            nullptr);
  EXPECT_EQ(error, win::ERROR_ACCESS_DENIED);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);

  // The provider would agree again from here on, so the last failure can come only from the
  // missing registration.
  verdict = win::ERROR_SUCCESS;
  auto stillOpen = win::CreateFileA("\\\\.\\TestDev", win::GENERIC_READ, 0, nullptr,
                                    win::OPEN_EXISTING, 0, nullptr);
  // Removal ignores case as opening does. It stops new opens with ERROR_FILE_NOT_FOUND, while the
  // file opened before stays with its owner.
  win::UnregisterDevice("testdev");
  EXPECT_NE(stillOpen, nullptr);
  EXPECT_EQ(win::CreateFileA("\\\\.\\TestDev", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING,
                             0, nullptr, &error),
            nullptr);
  EXPECT_EQ(error, win::ERROR_FILE_NOT_FOUND);
}

}  // namespace
