// Fuzzes the gate's request parser: any byte stream, fed in pieces of any
// size (the first byte chooses them), as recv would deliver it. Checks what
// must hold whatever a client sends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gate/request_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  ++data;
  --size;
  gate::RequestStream stream;
  std::vector<std::uint8_t> input;
  bool broken = false;
  std::size_t requests = 0;
  std::uint32_t guardedLeft = 0;
  for (std::size_t fed = 0; fed < size && !broken;) {
    const std::size_t take = std::min(piece, size - fed);
    input.insert(input.end(), data + fed, data + fed + take);
    fed += take;
    std::size_t offset = 0;
    gate::Request request;
    std::string why;
    for (;;) {
      const std::size_t before = offset;
      const gate::Parse result = stream.Next(input.data(), input.size(), offset, request, why);
      if (result == gate::Parse::kIncomplete) {
        if (offset != before || input.size() - offset >= gate::kRecordSize) std::abort();
        break;
      }
      if (offset != before + gate::kRecordSize) std::abort();
      if (result == gate::Parse::kMalformed) {
        if (why.empty()) std::abort();
        broken = true;
        // Broken stays broken.
        if (stream.Next(input.data(), input.size(), offset, request, why) != gate::Parse::kMalformed) {
          std::abort();
        }
        break;
      }
      // The first request is the hello, and only the first.
      if ((requests == 0) != (request.type == gate::kHello)) std::abort();
      gate::Record record;
      std::memcpy(&record, input.data() + before, sizeof record);
      if (record.type != request.type) std::abort();
      if (request.type == gate::kRead && request.port != record.port) std::abort();
      if (request.type == gate::kWrite && (request.port != record.port || request.value != record.value)) {
        std::abort();
      }
      if (request.type == gate::kLock && request.waitMs != record.arg) std::abort();
      // Fields that the type does not use are zero in every accepted record.
      const bool strayValue = record.value != 0 && request.type != gate::kWrite &&
                              request.type != gate::kReadIf;
      const bool strayArg = record.arg != 0 &&
                            (request.type == gate::kRead || request.type == gate::kWrite ||
                             request.type == gate::kUnlock);
      const bool strayPort = record.port != 0 && (request.type == gate::kLock ||
                                                  request.type == gate::kUnlock ||
                                                  request.type == gate::kPause);
      if (strayValue || strayArg || strayPort) std::abort();
      if (request.type == gate::kPause &&
          (request.waitMs != record.arg || record.arg > gate::kMaxPauseMs)) {
        std::abort();
      }
      // A guarded group: reads and writes only, as many as its guard says.
      const bool readOrWrite = request.type == gate::kRead || request.type == gate::kWrite;
      if (request.guarded && !readOrWrite) std::abort();
      if (request.type == gate::kReadIf) {
        if (request.guards == 0 || request.guards > gate::kMaxGuarded || request.value == 0) {
          std::abort();
        }
        guardedLeft = request.guards;
      } else if (request.guarded != (guardedLeft > 0)) {
        std::abort();
      } else if (guardedLeft > 0) {
        --guardedLeft;
      }
      ++requests;
    }
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  return 0;
}
