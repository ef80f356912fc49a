// The thirteen display texts of the status window and their value fields.
//
// Each holds "*" until the first measurement cycle and is rewritten by every
// cycle. The CPU, PWR and SYS texts are also rewritten by the temperature
// display button (maxima, minima). The animation thread reads the CPU text, so
// every text is a SharedText.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "monitor/shared_text.h"

// The text of a field that holds no measurement: before the first cycle, of
// a chip that start-up found absent, after a read that did not reach the
// chip (a lost connection to the gate), or of a field that a wiring leaves
// unplaced. It is shown, logged and sent as it stands and never warned about.
inline constexpr const char kNoReading[] = "*";

// Value fields of dialog template 102.
constexpr int IDC_CPU = 1001;
constexpr int IDC_SYS = 1002;
constexpr int IDC_FAN1 = 1003;
constexpr int IDC_FAN2 = 1004;
constexpr int IDC_FAN3 = 1005;
constexpr int IDC_VID = 1006;
constexpr int IDC_VTT = 1007;
constexpr int IDC_P33V = 1008;
constexpr int IDC_P5V = 1009;
constexpr int IDC_M5V = 1010;
constexpr int IDC_P12V = 1011;
constexpr int IDC_M12V = 1012;
constexpr int IDC_PWR = 1016;

struct DisplayTexts {
  // Declaration order is the member order of the status window.
  SharedText CPU{kNoReading};
  SharedText PWR{kNoReading};
  SharedText SYS{kNoReading};
  SharedText Fan1{kNoReading};
  SharedText Fan2{kNoReading};
  SharedText Fan3{kNoReading};
  SharedText VID{kNoReading};
  SharedText VTT{kNoReading};
  SharedText P33V{kNoReading};
  SharedText P5V{kNoReading};
  SharedText M5V{kNoReading};
  SharedText P12V{kNoReading};
  SharedText M12V{kNoReading};
};

// One value field: the text behind it, its control and its label.
struct DisplayField {
  SharedText DisplayTexts::*text;
  int controlId;
  const char* label;  // as the status window labels it ("3.3V", "+5V", ...)
};

// The fields in the order in which a cycle shows them: 1001, 1016, 1002, 1003
// to 1012.
extern const std::array<DisplayField, 13> kDisplayFields;

// One line "CPU=45.5 PWR=38.0 ... -12V=-11.97" of the thirteen texts in the
// order of kDisplayFields (the headless monitor prints it after every cycle).
std::string FormatValuesLine(const DisplayTexts& texts);
