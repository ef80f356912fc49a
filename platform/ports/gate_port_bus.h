// Interface of the platform layer: code above the layer may include this header.
// The port bus through quengate (gate/): every read is one request and its
// answer, every write one request without an answer, and the SMBus lock is
// the gate's, shared by all its clients whatever their user. Wire records in
// platform/ports/gate_protocol.h.
//
// Writes are posted: they leave with the next read, lock or unlock, or at a
// Flush (the drivers flush before every wait, so a started SMBus transaction
// runs while they wait), in the order they were made. A driver's Pause goes
// to the gate too, which keeps it on the bus (gate_protocol.h). Reads that go together
// leave in one send and are answered together, and so does a read with the
// steps it guards (ReadThen).
//
// Ports the gate does not serve read 0xFF and writes to them are dropped, as
// on an empty ISA port; the first refusal of each port is said on standard
// error, with the file that holds the gate's allow-list. A lost connection
// is said once; until a new connection (tried at most once a second)
// succeeds, reads give 0xFF, writes are dropped and lock waits fail, and
// each such operation counts in Failures(): the monitor shows a reading of
// that time as no reading ("*"), never as the chips' values.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ports/gate_protocol.h"
#include "platform/ports/port_bus.h"

namespace win {

struct GateRefusedRange {
  unsigned first = 0;
  unsigned last = 0;
  std::string driver;  // the kernel driver that holds it
};

class GatePortBus : public PortBus, public std::enable_shared_from_this<GatePortBus> {
 public:
  // Connects to the gate at socketPath and exchanges the hello. nullptr with
  // a plain one-line cause in why ("no gate at PATH (...)", "not in group
  // quentor, which the gate at PATH serves", ...).
  static std::shared_ptr<GatePortBus> Connect(const std::string& socketPath, std::string& why);
  ~GatePortBus() override;

  unsigned char ReadByte(unsigned short port) override;
  void WriteByte(unsigned short port, unsigned char value) override;
  // All the reads in one send, their answers in one receive.
  void ReadBytes(const unsigned short* ports, unsigned char* values, std::size_t n) override;
  // The read and its steps in one send (a guarded read), answered together.
  unsigned char ReadThen(unsigned short port, unsigned char mask, const PortStep* steps,
                         std::size_t n, unsigned char* values) override;
  void Flush() override;
  // Sends the posted writes and a pause record: the gate keeps the time
  // between them and what comes next.
  void Pause(unsigned ms) override;
  std::unique_ptr<BusLock> OpenBusLock() override;
  std::uint64_t Failures() const override { return failures_.load(); }

  const std::string& SocketPath() const { return path_; }
  // From the welcome: where the allow-list is, and the ranges that a kernel
  // driver holds, which the gate does not serve.
  const std::string& ConfigPath() const { return configPath_; }
  const std::vector<GateRefusedRange>& Refused() const { return refused_; }

  // The SMBus lock of the connection (for BusLock handles).
  BusLockWait Lock(unsigned ms);
  void Unlock();

 private:
  explicit GatePortBus(std::string path);
  bool Open(std::string& why);
  bool Hello(std::string& why);
  bool Usable();
  // Sends what is queued, with record last.
  bool Send(const gate::Record& record);
  bool SendQueued();
  bool SendAll(const void* data, std::size_t size);
  // The next answer of the given type; notices on the way are said.
  bool Receive(std::uint8_t type, gate::Record& answer);
  bool ReceiveBytes(void* data, std::size_t size);
  void Broken();
  void SayNotice(const gate::Record& notice);

  std::string path_;
  std::string configPath_;
  std::vector<GateRefusedRange> refused_;
  std::mutex mutex_;
  int fd_ = -1;
  bool brokenSaid_ = false;
  std::chrono::steady_clock::time_point lastAttempt_{};
  unsigned char input_[256];
  std::size_t inputBegin_ = 0;
  std::size_t inputEnd_ = 0;
  std::vector<unsigned char> noticed_;  // one flag per port
  std::vector<gate::Record> queued_;   // posted writes not sent yet
  std::atomic<std::uint64_t> failures_{0};  // operations that did not reach the gate
};

}  // namespace win
