/*
 * Cuts a client's bytes into fixed-size records and turns each valid one into a Request. The state
 * between calls is whether the hello came, how many guarded requests are still due, and whether
 * the stream is broken. The caller keeps the buffer and the offset, and calls Next again until it
 * returns kIncomplete or kMalformed.
 */
#include "gate/request_stream.h"

#include <cstdio>
#include <cstring>

namespace gate {

Parse RequestStream::Next(const std::uint8_t* data, std::size_t size, std::size_t& offset,
                          Request& out, std::string& why) {
  if (broken_) {
    why = "the connection is already broken";
    return Parse::kMalformed;
  }
  // The first test keeps size - offset from wrapping around, as both are unsigned.
  if (offset > size || size - offset < kRecordSize) return Parse::kIncomplete;
  Record record;
  // Copied, not cast, because data + offset need not be aligned for a Record.
  std::memcpy(&record, data + offset, kRecordSize);
  offset += kRecordSize;

  // Each failure goes through here, so broken_ is set and later calls are refused even if their
  // bytes are valid.
  const auto malformed = [&](const char* text) {
    char line[96];
    std::snprintf(line, sizeof line, "%s (record type 0x%02x)", text, record.type);
    why = line;
    broken_ = true;
    return Parse::kMalformed;
  };
  if (!helloSeen_) {
    if (record.type != kHello) return malformed("request before the hello");
    if (record.arg != kMagic) return malformed("hello without the protocol's magic");
    // In a hello, port carries the protocol version and arg the magic.
    if (record.port != kVersion) return malformed("hello of another protocol version");
    if (record.value != 0) return malformed("hello with stray fields");
    helloSeen_ = true;
    out = Request{kHello, record.port, 0, 0};
    return Parse::kRequest;
  }
  const bool guarded = guardedLeft_ > 0;
  // This also bars a kReadIf inside a group, so guardedLeft_ is 0 whenever a new group sets it.
  if (guarded && record.type != kRead && record.type != kWrite) {
    return malformed("a guarded group holds reads and writes only");
  }
  if (guarded) --guardedLeft_;
  // Fields that a type does not use must be zero: a record that does not
  // follow the layout is another protocol, or junk.
  switch (record.type) {
    case kRead:
      if (record.value != 0 || record.arg != 0) return malformed("read with stray fields");
      out = Request{kRead, record.port, 0, 0, 0, guarded};
      return Parse::kRequest;
    case kWrite:
      if (record.arg != 0) return malformed("write with stray fields");
      out = Request{kWrite, record.port, record.value, 0, 0, guarded};
      return Parse::kRequest;
    case kReadIf:
      if (record.value == 0) return malformed("guarded read without a mask");
      if (record.arg == 0 || record.arg > kMaxGuarded) {
        return malformed("guarded read of no records, or of too many");
      }
      // With arg 2, the next two requests come out with guarded true and the third with false; the
      // kReadIf itself is not counted.
      guardedLeft_ = record.arg;
      out = Request{kReadIf, record.port, record.value, 0, record.arg, false};
      return Parse::kRequest;
    case kLock:
      if (record.value != 0 || record.port != 0) return malformed("lock with stray fields");
      out = Request{kLock, 0, 0, record.arg};
      return Parse::kRequest;
    case kPause:
      if (record.value != 0 || record.port != 0) return malformed("pause with stray fields");
      if (record.arg > kMaxPauseMs) return malformed("pause longer than the protocol allows");
      out = Request{kPause, 0, 0, record.arg};
      return Parse::kRequest;
    case kUnlock:
      if (record.value != 0 || record.port != 0 || record.arg != 0) {
        return malformed("unlock with stray fields");
      }
      out = Request{kUnlock, 0, 0, 0};
      return Parse::kRequest;
    case kHello:
      return malformed("second hello");
    default:
      return malformed("unknown request");
  }
}

}  // namespace gate
