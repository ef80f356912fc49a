/*
 * Builds the translated advice shown when no chip can be read, keeping no state between calls. The
 * longer lists are put together from the single steps, and both end with the simulated board,
 * which needs no hardware. ChipNextSteps picks its text by how far detection got: no chip, chips
 * no family file knows, or chips with family files.
 */
#include "hwmon/next_steps.h"

#include "hwmon/wiring_text.h"
#include "platform/system/translate.h"

namespace hwmon {

std::string SimNextStep() {
  return win::Tr(
      "To try the program without hardware: quentor --board sim (the example board) "
      "or quentor --board sim:FILE.");
}

std::string GateNextStep() {
  return win::Tr(
      "To read an LM78 board through the port-access service, install and start it with sudo "
      "queninst -i, and join its group quentor: sudo usermod -aG quentor $USER, then log in "
      "again.");
}

std::string PortNextSteps() {
  return GateNextStep() + "\n" +
         win::Tr(
             "Where the kernel's drivers publish the chips: quentor --board hwmon reads the "
             "LM78 and LM75s, quentor --board auto any chips it knows.") +
         "\n" + SimNextStep();
}

// With no chips, familyFiles and placedNone are ignored; with chips but no family files,
// placedNone is ignored. The result has no newline at its end, so a caller can join it to other
// lines.
std::string ChipNextSteps(const std::vector<std::string>& chips,
                          const std::vector<std::string>& familyFiles, bool placedNone) {
  std::string text;
  if (chips.empty()) {
    text = std::string(win::Tr("The kernel publishes no sensor chip.")) + "\n" +
           win::Tr(
               "Run sudo sensors-detect (package lm-sensors); load the kernel modules it names "
               "with sudo modprobe MODULE (for the board often nct6775 or it87, for the "
               "processor k10temp or coretemp), then start the monitor again.");
  } else {
    text = win::Format(win::Tr("The kernel publishes %s."), JoinText(chips).c_str());
    // The family files are rules for --board auto (their chip is "*"), not
    // wiring files for --board hwmon:FILE: the wiring they give is printed
    // by --print-wiring.
    if (familyFiles.empty()) {
      text += std::string("\n") +
              win::Tr(
                  "No wiring file knows them: write one that maps their features onto the "
                  "fields and start quentor --board hwmon:FILE.");
    } else {
      // Both texts hang on placedNone and must agree: true pairs "place none of their features"
      // with writing a wiring file, false pairs "wires them" with --print-wiring. TrNoop only
      // marks the sentences for translation; Tr looks up the chosen ones below. The first must
      // keep its one %s for the file names.
      const char* files =
          placedNone ? win::TrNoop("The chip family files that know them place none of their "
                                   "features on a field: %s.")
                     : win::TrNoop("quentor --board auto wires them by the chip family files "
                                   "that know them: %s.");
      const char* next =
          placedNone ? win::TrNoop("Write a wiring file that maps their features onto the "
                                   "fields and start quentor --board hwmon:FILE.")
                     : win::TrNoop("quentor --board auto --print-wiring > FILE saves that "
                                   "wiring as a file to edit and read with quentor --board "
                                   "hwmon:FILE.");
      text += "\n" + win::Format(win::Tr(files), JoinText(familyFiles).c_str()) + "\n" +
              win::Tr(next);
    }
  }
  return text + "\n" + SimNextStep();
}

}  // namespace hwmon
