// The fields of the two wire records as quenctl shows them, for the text and
// the JSON output alike.
#pragma once

#include <cstddef>
#include <string_view>

#include "net/lm_wire.h"

struct ReadingField {
  const char* name;  // as the status window and the headless readings line label it
  char (LMDATA::*field)[LM_FIELD_SIZE];
  const char* unit;
};
// In the record's order: temperatures, voltages, fans.
inline constexpr ReadingField kReadingFields[] = {
    {"CPU", &LMDATA::CPU, "C"},      {"PWR", &LMDATA::PWR, "C"},      {"SYS", &LMDATA::SYS, "C"},
    {"VID", &LMDATA::VID, "V"},      {"VTT", &LMDATA::VTT, "V"},      {"3.3V", &LMDATA::P33V, "V"},
    {"+5V", &LMDATA::P5V, "V"},      {"-5V", &LMDATA::M5V, "V"},      {"+12V", &LMDATA::P12V, "V"},
    {"-12V", &LMDATA::M12V, "V"},    {"Fan1", &LMDATA::Fan1, "rpm"},  {"Fan2", &LMDATA::Fan2, "rpm"},
    {"Fan3", &LMDATA::Fan3, "rpm"},
};

struct StatusField {
  const char* name;
  unsigned char LMSTATUS::*field;
};
// The bytes after Version, in the record's order.
inline constexpr StatusField kStatusFields[] = {
    {"Result", &LMSTATUS::Result},         {"Running", &LMSTATUS::Running},
    {"Warning", &LMSTATUS::Warning},       {"TaskBar", &LMSTATUS::TaskBar},
    {"Style", &LMSTATUS::Style},           {"Iconic", &LMSTATUS::Iconic},
    {"TopMost", &LMSTATUS::TopMost},       {"NoSave", &LMSTATUS::NoSave},
    {"WarnDialog", &LMSTATUS::WarnDialog}, {"HighMonitor", &LMSTATUS::HighMonitor},
};

// A text field up to its first zero byte, never past its end.
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string_view(field, n);
}
