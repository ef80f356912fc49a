/*
 * Ties each display text to its control and label in one table; the line formatter walks it, so
 * row order is output order.
 */
#include "monitor/display_texts.h"

// Row positions carry meaning: UnitOfField treats indexes 0 to 2 as degrees, 3 to 5 as rpm and the
// rest as volts.
const std::array<DisplayField, 13> kDisplayFields = {{
    {&DisplayTexts::CPU, IDC_CPU, "CPU"},
    {&DisplayTexts::PWR, IDC_PWR, "PWR"},
    {&DisplayTexts::SYS, IDC_SYS, "SYS"},
    {&DisplayTexts::Fan1, IDC_FAN1, "Fan1"},
    {&DisplayTexts::Fan2, IDC_FAN2, "Fan2"},
    {&DisplayTexts::Fan3, IDC_FAN3, "Fan3"},
    {&DisplayTexts::VID, IDC_VID, "VID"},
    {&DisplayTexts::VTT, IDC_VTT, "VTT"},
    {&DisplayTexts::P33V, IDC_P33V, "3.3V"},
    {&DisplayTexts::P5V, IDC_P5V, "+5V"},
    {&DisplayTexts::M5V, IDC_M5V, "-5V"},
    {&DisplayTexts::P12V, IDC_P12V, "+12V"},
    {&DisplayTexts::M12V, IDC_M12V, "-12V"},
}};

std::string FormatValuesLine(const DisplayTexts& texts) {
  std::string line;
  for (const DisplayField& field : kDisplayFields) {
    if (!line.empty()) line += ' ';
    line += field.label;
    line += '=';
    line += (texts.*field.text).Get();
  }
  return line;
}
