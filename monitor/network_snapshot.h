// NetworkData: the readings snapshot that the UDP server returns for the Get
// command. The measurement cycle refreshes it on the window thread; the server
// thread copies it. A reply must carry the state before or after a refresh,
// never a mixture, so both sides hold the lock for the whole refresh or copy.
#pragma once

#include <mutex>

#include "net/lm_wire.h"

struct DisplayTexts;

class NetworkSnapshot {
 public:
  NetworkSnapshot();  // all 104 bytes zero
  NetworkSnapshot(const NetworkSnapshot&) = delete;
  NetworkSnapshot& operator=(const NetworkSnapshot&) = delete;

  // Clears the record, then copies each text without its terminator to the
  // start of its 8-byte field. A text longer than 7 characters does not fit
  // with the closing zero byte and is sent as kNoReading ("*"), never cut:
  // its first 7 characters would read as another number.
  void Refresh(const DisplayTexts& texts);
  // A copy of the whole record as of the last refresh.
  LMDATA Read() const;

 private:
  mutable std::mutex lock_;
  LMDATA data_;
};
