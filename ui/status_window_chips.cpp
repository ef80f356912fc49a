// The start-up check that the chips answer where the settings say they are:
// a missing chip must not pass for readings. Said once, in one information
// box and a line per chip on standard error; the readings themselves are
// computed as always.
#include <cstdio>
#include <string>

#include "monitor/measurement_cycle.h"
#include "monitor/message_texts.h"
#include "monitor/reading_source.h"
#include "platform/ports/port_bus.h"
#include "ui/status_window.h"

void StatusWindow::CheckChipsAnswer() {
  // Readings that come from a reading source (a hwmon wiring) do not go
  // through the chip drivers: there are no chips of theirs to ask.
  if (GetReadingSource()) return;
  std::string box;
  char text[256];
  if (!lm78_.Answers()) {
    const int port = settings_.PortLM78.load();
    std::fprintf(stderr, "quentor: no LM78 answers at ports 0x%x/0x%x (every register reads 0xFF)\n",
                 port, port + 1);
    std::snprintf(text, sizeof text, msg::kLm78NotAnswering, port);
    box += text;
  }
  const unsigned char addresses[2] = {settings_.Port0LM75.load(), settings_.Port1LM75.load()};
  for (int i = 0; i < 2; ++i) {
    SmbusLock& lock = lm75_[i].Lock();
    if (addresses[i] == kLm75Off || !lock.HasHandle()) continue;
    // Under the lock, as the cycle reads; but one look only: when another
    // program holds the SMBus now, start-up does not wait for it, and the
    // check is left out.
    const bool held = lock.Acquire(1, 0, kSmbusBackoffMs) == 1;
    const bool acknowledged = !held || lm75_[i].Acknowledges();
    lock.Release();
    if (acknowledged) continue;
    const int base = lm75_[i].GetSmbusBase();
    std::fprintf(stderr, "quentor: no LM75 acknowledges at SMBus address 0x%x (host at 0x%x)\n",
                 addresses[i], base);
    std::snprintf(text, sizeof text, msg::kLm75NotAnswering, base, addresses[i]);
    if (!box.empty()) box += "\n";
    box += text;
  }
  if (!box.empty()) ShowMessage(box.c_str(), MessageKind::Information);
}
