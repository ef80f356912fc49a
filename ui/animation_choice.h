// The picture of the main notification-area icon at one animation step, as a
// pure function of what the step reads: the running flag, the warning state,
// the CPU temperature text and WarnCPUTemp.
#pragma once

#include <array>
#include <string_view>

// Slots of the main icon (AddIcon order: resources 136 to 140).
constexpr int kHeatSlots = 4;   // slots 0 to 3: heat levels 0 to 3
constexpr int kStoppedSlot = 4;  // measuring stopped
constexpr int kMainIconCapacity = 5;
// The warning animation: 136, 137, 138, 139, 137, then again from 136.
constexpr std::array<int, 5> kWarningSequence{0, 1, 2, 3, 1};

struct AnimationChoice {
  bool nextFrame;  // true: the next frame of the warning sequence
  int slot;        // otherwise: the slot to show
  bool operator==(const AnimationChoice&) const = default;
};

// running 0: the stopped picture; otherwise a nonzero warning state: the next
// frame; otherwise the heat level of the CPU text against warnCpuTemp. The
// text is read as atof reads it: the marked texts "<52.5" and ">30.0" and the
// initial "*" count as 0 degrees.
AnimationChoice ChooseAnimationPicture(int running, int warningState, std::string_view cpuText,
                                       unsigned warnCpuTemp);

// The heat level of CPU temperature t (degrees) against the warning limit W:
// 3 from W on, 2 from W - 2, 1 from W - 4, 0 below.
int HeatLevel(double t, double w);
