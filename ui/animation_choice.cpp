#include "ui/animation_choice.h"

#include <charconv>

double ParseTemperatureText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return 0.0;
  // from_chars, unlike strtod, does not follow the locale's decimal point,
  // which a GUI toolkit may have set from the user's environment.
  double value = 0.0;
  const auto [end, ec] =
      std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end == text.data() + i) return 0.0;
  return negative ? -value : value;
}

int HeatLevel(double t, double w) {
  if (t >= w) return 3;
  if (t >= w - 2) return 2;
  if (t >= w - 4) return 1;
  return 0;
}

AnimationChoice ChooseAnimationPicture(int running, int warningState, std::string_view cpuText,
                                       unsigned warnCpuTemp) {
  if (running == 0) return {false, kStoppedSlot};
  if (warningState != 0) return {true, 0};
  return {false, HeatLevel(ParseTemperatureText(cpuText), static_cast<double>(warnCpuTemp))};
}
