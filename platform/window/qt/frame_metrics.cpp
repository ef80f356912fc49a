/*
 * Keeps one set of frame widths per decoration; a newly learned titled frame also re-derives the
 * bordered one until that has been learned itself.
 */
#include "platform/window/qt/frame_metrics.h"

namespace win::qt {

void FrameMetrics::SetTitledPrediction(const FrameMargins& titled) {
  titled_ = titled;
  // Titled 4, 24, 4, 5 (left, top, right, bottom) predicts 4, 5, 4, 5, so CaptionHeight gives 19.
  if (!borderedLearned_) bordered_ = FrameMargins{titled.left, titled.bottom, titled.right, titled.bottom};
}

FrameMargins FrameMetrics::Margins(Decoration kind) const {
  switch (kind) {
    case Decoration::Titled:
      return titled_;
    case Decoration::Bordered:
      return bordered_;
    case Decoration::None:
      break;
  }
  return FrameMargins{};
}

int FrameMetrics::CaptionHeight() const {
  const int height = titled_.top - bordered_.top;
  // Separately learned frames can leave the bordered top the wider one; the height is then 0, not
  // negative.
  return height > 0 ? height : 0;
}

bool FrameMetrics::Learn(Decoration kind, const FrameMargins& margins) {
  if (margins.left < 0 || margins.top < 0 || margins.right < 0 || margins.bottom < 0) return false;
  switch (kind) {
    case Decoration::Titled:
      if (titled_ == margins) return false;
      SetTitledPrediction(margins);
      return true;
    case Decoration::Bordered: {
      const bool changed = !(bordered_ == margins);
      bordered_ = margins;
      borderedLearned_ = true;
      return changed;
    }
    case Decoration::None:
      break;  // nothing to learn: an undecorated window has no frame
  }
  return false;
}

}  // namespace win::qt
