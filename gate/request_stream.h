// The one validation of what a client sends, before anything acts on it:
// the byte stream is cut into 8-byte records (platform/ports/gate_protocol.h),
// and each is checked against the table of request types and the state of
// the connection (the hello first and once). Pure code, so that it can be
// fuzzed on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ports/gate_protocol.h"

namespace gate {

struct Request {
  RecordType type = kHello;
  std::uint16_t port = 0;
  std::uint8_t value = 0;     // a write's value, a guarded read's mask
  std::uint32_t waitMs = 0;   // kLock: the wait; kPause: the pause
  std::uint32_t guards = 0;   // kReadIf: how many of the next requests it guards
  bool guarded = false;       // a read or write that a kReadIf before it guards
};

enum class Parse { kRequest, kIncomplete, kMalformed };

class RequestStream {
 public:
  // Takes the record at data[offset..size) and advances offset past it.
  // kIncomplete when fewer than 8 bytes are left (offset unchanged);
  // kMalformed with the reason in why, after which the connection must end.
  Parse Next(const std::uint8_t* data, std::size_t size, std::size_t& offset, Request& out,
             std::string& why);

 private:
  bool helloSeen_ = false;
  bool broken_ = false;
  std::uint32_t guardedLeft_ = 0;
};

}  // namespace gate
