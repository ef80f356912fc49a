// Interface of the platform layer: code above the layer may include this header.
// The hardware backend of the port bus: /dev/port, where the file offset is
// the I/O port number and each one-byte pread/pwrite is one IN/OUT
// instruction done by the kernel. Opening it needs root or CAP_SYS_RAWIO (and
// a kernel built with CONFIG_DEVPORT).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/ports/port_bus.h"
#include "platform/win_types.h"

namespace win {

constexpr const char* kDevPortPath = "/dev/port";

class DevPortBus : public PortBus {
 public:
  // Does not open the device yet: the first port operation does, and tries
  // again on later operations until it succeeds. While the device cannot be
  // opened, reads give 0xFF and writes are lost, as on a bus where nothing
  // answers; the start-up probe of \\.\$QUENGATE is what reports the failure.
  explicit DevPortBus(std::string path = kDevPortPath);
  // Takes over a descriptor of path opened already (read and write): the
  // gate opens the device at start-up and then gives up the capability that
  // opening needs.
  DevPortBus(std::string path, int openFd);
  ~DevPortBus() override;

  unsigned char ReadByte(unsigned short port) override;
  void WriteByte(unsigned short port, unsigned char value) override;

  const std::string& Path() const { return path_; }

 private:
  int Fd();

  std::string path_;
  std::mutex lock_;
  int fd_ = -1;
};

// Opens path for reading and writing and closes it again: the check that the
// process has the right to the ports. ERROR_SUCCESS, ERROR_FILE_NOT_FOUND
// (no such device) or ERROR_ACCESS_DENIED.
DWORD ProbeDevPort(const std::string& path = kDevPortPath);

// Why path cannot be opened for reading and writing, in plain words:
// "/dev/port: Permission denied (needs root or CAP_SYS_RAWIO)", with the
// kernel's lockdown named when it is on (it refuses /dev/port to root too).
std::string DescribeDevPortProblem(const std::string& path = kDevPortPath);


}  // namespace win
