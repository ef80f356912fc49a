// A port bus for driver tests without a board: reads of one port come from a
// script of bytes, every access is kept.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "platform/ports/port_bus.h"
#include "sim/port_recorder.h"

namespace testing_support {

class ScriptBus : public win::PortBus {
 public:
  void Script(unsigned short port, std::vector<unsigned char> bytes) {
    for (unsigned char b : bytes) reads_[port].push_back(b);
  }
  unsigned char ReadByte(unsigned short port) override {
    unsigned char v = 0xFF;
    auto& q = reads_[port];
    if (!q.empty()) {
      v = q.front();
      q.pop_front();
    }
    log.push_back({false, port, v});
    return v;
  }
  void WriteByte(unsigned short port, unsigned char value) override {
    log.push_back({true, port, value});
  }
  std::vector<sim::PortAccess> log;

 private:
  std::map<unsigned short, std::deque<unsigned char>> reads_;
};

}  // namespace testing_support
