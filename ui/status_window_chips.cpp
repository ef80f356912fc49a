// The check that the chips answer where the settings say they are: a missing
// chip must not pass for readings. It runs at start-up and after every reload
// of the settings. A chip found absent is not read until the next check: its
// fields show "*" and raise no warning (monitor/measurement_cycle.h). Each
// absent chip is said in a line on standard error at once and in one
// information box, which start-up leaves to the window's message loop
// (WM_CHIPSNOTICE): the box must not hold up the measurement and the server.
#include <cstdint>
#include <cstdio>
#include <string>

#include "monitor/measurement_cycle.h"
#include "monitor/message_texts.h"
#include "monitor/reading_source.h"
#include "platform/ports/port_bus.h"
#include "platform/system/translate.h"
#include "ui/status_window.h"

std::string StatusWindow::CheckChipsAnswer() {
  chips_ = ChipPresence{};
  // Readings that come from a reading source (a hwmon wiring) do not go
  // through the chip drivers: there are no chips of theirs to ask.
  if (GetReadingSource()) return "";
  std::string box;
  char text[256];
  // A look that did not reach the bus (the gate's connection lost) tells
  // nothing of the chip: it counts as present, and the cycle shows what it
  // can read.
  std::uint64_t failures = win::PortFailures();
  const bool lm78Answers = lm78_.Answers();
  if (!lm78Answers && win::PortFailures() == failures) {
    chips_.lm78 = false;
    const int port = settings_.PortLM78.load();
    std::fprintf(stderr, win::Tr("quentor: no LM78 answers at ports 0x%x/0x%x (every register reads 0xFF)\n"),
                 port, port + 1);
    std::snprintf(text, sizeof text, win::Tr(msg::kLm78NotAnswering), port);
    box += text;
  }
  const unsigned char addresses[2] = {settings_.Port0LM75.load(), settings_.Port1LM75.load()};
  for (int i = 0; i < 2; ++i) {
    SmbusLock& lock = lm75_[i].Lock();
    if (addresses[i] == kLm75Off || !lock.HasHandle()) continue;
    // Under the lock, as the cycle reads; but one look only: when another
    // program holds the SMBus now, start-up does not wait for it, and the
    // module counts as present.
    failures = win::PortFailures();
    const bool held = lock.Acquire(1, 0, kSmbusBackoffMs) == 1;
    const bool acknowledged = !held || lm75_[i].Acknowledges();
    lock.Release();
    if (acknowledged || win::PortFailures() != failures) continue;
    chips_.lm75[i] = false;
    const int base = lm75_[i].GetSmbusBase();
    std::fprintf(stderr, win::Tr("quentor: no LM75 acknowledges at SMBus address 0x%x (host at 0x%x)\n"),
                 addresses[i], base);
    std::snprintf(text, sizeof text, win::Tr(msg::kLm75NotAnswering), base, addresses[i]);
    if (!box.empty()) box += "\n";
    box += text;
  }
  return box;
}

void StatusWindow::ShowChipsNotice() {
  std::string notice;
  notice.swap(chipsNotice_);
  if (!notice.empty()) ShowMessage(notice, MessageKind::Information);
}
