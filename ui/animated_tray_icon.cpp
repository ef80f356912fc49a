/*
 * Keeps its own copy of a list of icon slots and shows the next one on each NextFrame call,
 * wrapping at the end.
 */
#include "ui/animated_tray_icon.h"

#include <algorithm>
#include <new>

AnimatedTrayIcon::~AnimatedTrayIcon() {
  sequence_.reset();
  length_ = 0;
  position_ = 0;
  sequenceSet_ = 0;
  Release();
}

int AnimatedTrayIcon::SetSequence(const int* slots, int count) {
  sequence_.reset();
  length_ = 0;
  sequenceSet_ = 0;
  if (slots == nullptr || count < 1) return 0;
  sequence_.reset(new (std::nothrow) int[static_cast<std::size_t>(count)]);
  if (!sequence_) return 0;
  std::copy(slots, slots + count, sequence_.get());
  length_ = count;
  sequenceSet_ = 1;
  return sequenceSet_;
}

void AnimatedTrayIcon::NextFrame() {
  if (!sequenceSet_) return;
  // SetSequence leaves position_ alone, so it can lie beyond a shorter new list; with length 3,
  // position 3 goes back to 0.
  if (position_ >= length_ || position_ < 0) position_ = 0;
  ChangeIcon(sequence_[position_]);
  ++position_;
}
