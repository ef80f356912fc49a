// AnimatedTrayIcon: a TrayIcon that also steps through a sequence of its
// slots, one slot per NextFrame. The position survives between runs of the
// sequence: a warning that ends and comes back continues where it stopped.
#pragma once

#include <memory>

#include "ui/tray_icon.h"

class AnimatedTrayIcon : public TrayIcon {
 public:
  AnimatedTrayIcon() = default;  // no sequence, position 0
  ~AnimatedTrayIcon();           // frees the sequence, then Release

  // Copies count slot numbers; returns the sequence flag (1). A count below 1
  // or no slots leave the object without a sequence and return 0.
  int SetSequence(const int* slots, int count);
  // Shows the next slot of the sequence (ChangeIcon), from the start again
  // after the last one. Nothing without a sequence.
  void NextFrame();

  int SequenceSet() const { return sequenceSet_; }
  int Position() const { return position_; }
  int SequenceLength() const { return length_; }

 private:
  int length_ = 0;
  int sequenceSet_ = 0;
  std::unique_ptr<int[]> sequence_;
  int position_ = 0;
};
