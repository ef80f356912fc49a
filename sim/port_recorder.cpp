/*
 * Forwards each byte access to the wrapped bus, then records it under the mutex. The bus call
 * itself runs unlocked, so with several threads the list order can differ from the bus order. The
 * lists handed out are copies, which later traffic does not change.
 */
#include "sim/port_recorder.h"

namespace sim {

PortRecorder::PortRecorder(std::shared_ptr<win::PortBus> inner) : inner_(std::move(inner)) {}

unsigned char PortRecorder::ReadByte(unsigned short port) {
  // Without an inner bus a read gives 0xFF and is still recorded.
  unsigned char value = inner_ ? inner_->ReadByte(port) : 0xFF;
  std::lock_guard<std::mutex> guard(lock_);
  accesses_.push_back({false, port, value});
  return value;
}

void PortRecorder::WriteByte(unsigned short port, unsigned char value) {
  if (inner_) inner_->WriteByte(port, value);
  std::lock_guard<std::mutex> guard(lock_);
  accesses_.push_back({true, port, value});
}

std::vector<PortAccess> PortRecorder::Accesses() const {
  std::lock_guard<std::mutex> guard(lock_);
  return accesses_;
}

std::vector<PortAccess> PortRecorder::Writes() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<PortAccess> writes;
  for (const PortAccess& a : accesses_) {
    if (a.write) writes.push_back(a);
  }
  return writes;
}

void PortRecorder::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  accesses_.clear();
}

}  // namespace sim
