/*
 * Chooses the icon picture from plain values: stopped wins over a warning, and a warning wins over
 * the heat level.
 */
#include "ui/animation_choice.h"

#include <string>

#include "monitor/text_format.h"

int HeatLevel(double t, double w) {
  if (t >= w) return 3;
  // With w 60, 58 gives 2, 57.9 gives 1 and 55 gives 0.
  if (t >= w - 2) return 2;
  if (t >= w - 4) return 1;
  return 0;
}

AnimationChoice ChooseAnimationPicture(int running, int warningState, std::string_view cpuText,
                                       unsigned warnCpuTemp) {
  if (running == 0) return {false, kStoppedSlot};
  if (warningState != 0) return {true, 0};
  return {false, HeatLevel(TextToDouble(std::string(cpuText)), static_cast<double>(warnCpuTemp))};
}
