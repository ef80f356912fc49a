#include "monitor/network_snapshot.h"

#include <cstddef>
#include <cstring>
#include <string>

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

// The characters of an 8-byte field before its closing zero byte.
constexpr std::size_t kFieldChars = 7;

}  // namespace

NetworkSnapshot::NetworkSnapshot() { std::memset(&data_, 0, sizeof data_); }

void NetworkSnapshot::Refresh(const DisplayTexts& texts) {
  // The texts are copied before the lock is taken, so that the server's copy
  // never waits for more than the clear and the thirteen copies.
  LMDATA fresh;
  std::memset(&fresh, 0, sizeof fresh);
  for (const WireField& f : kWireFields) {
    std::string text = (texts.*f.text).Get();
    // At most 7 characters, so that every field ends in a zero byte. A longer
    // text is not cut: "45875000.0" cut to "4587500" would be read as a
    // value ten times smaller. It goes out as no reading instead.
    if (text.size() > kFieldChars) text = kNoReading;
    std::memcpy(fresh.*f.field, text.data(), text.size());
  }
  std::lock_guard<std::mutex> hold(lock_);
  data_ = fresh;
}

LMDATA NetworkSnapshot::Read() const {
  std::lock_guard<std::mutex> hold(lock_);
  return data_;
}
