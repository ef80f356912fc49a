#include "monitor/network_snapshot.h"

#include <cstring>

#include "monitor/display_texts.h"

namespace {

// The LMDATA order: temperatures, voltages, then fans (not the window's order).
struct WireField {
  SharedText DisplayTexts::*text;
  char (LMDATA::*field)[8];
};
constexpr WireField kWireFields[] = {
    {&DisplayTexts::CPU, &LMDATA::CPU},   {&DisplayTexts::PWR, &LMDATA::PWR},
    {&DisplayTexts::SYS, &LMDATA::SYS},   {&DisplayTexts::VID, &LMDATA::VID},
    {&DisplayTexts::VTT, &LMDATA::VTT},   {&DisplayTexts::P33V, &LMDATA::P33V},
    {&DisplayTexts::P5V, &LMDATA::P5V},   {&DisplayTexts::M5V, &LMDATA::M5V},
    {&DisplayTexts::P12V, &LMDATA::P12V}, {&DisplayTexts::M12V, &LMDATA::M12V},
    {&DisplayTexts::Fan1, &LMDATA::Fan1}, {&DisplayTexts::Fan2, &LMDATA::Fan2},
    {&DisplayTexts::Fan3, &LMDATA::Fan3},
};

}  // namespace

NetworkSnapshot::NetworkSnapshot() { std::memset(&data_, 0, sizeof data_); }

void NetworkSnapshot::Refresh(const DisplayTexts& texts) {
  // The texts are copied before the lock is taken, so that the server's copy
  // never waits for more than the clear and the thirteen copies.
  LMDATA fresh;
  std::memset(&fresh, 0, sizeof fresh);
  for (const WireField& f : kWireFields) {
    const std::string text = (texts.*f.text).Get();
    // At most 7 characters: every field ends in a zero byte.
    std::memcpy(fresh.*f.field, text.data(), text.size() < 7 ? text.size() : 7);
  }
  std::lock_guard<std::mutex> hold(lock_);
  data_ = fresh;
}

LMDATA NetworkSnapshot::Read() const {
  std::lock_guard<std::mutex> hold(lock_);
  return data_;
}
