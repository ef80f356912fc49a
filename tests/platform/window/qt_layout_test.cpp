// The arithmetic of the Qt backend that needs no display: dialog units and
// the frame table.
#include <gtest/gtest.h>

#include "platform/window/qt/dialog_font.h"
#include "platform/window/qt/frame_metrics.h"

namespace {

using win::qt::Decoration;
using win::qt::FrameMargins;
using win::qt::FrameMetrics;

TEST(QtDialogUnits, MulDivRoundsHalfAwayFromZeroAsWindowsDoes) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {107, 13, 8, 174},  // 173.875
      {12, 13, 8, 20},    // 19.5 rounds up
      {100, 13, 8, 163},  // 162.5 rounds up
      {-12, 13, 8, -20},  // and down for negatives
      {138, 6, 4, 207},   // exact
      {1, 1, 2, 1},       // 0.5
      {1, 1, 3, 0},       // 0.33
      {5, 7, 0, -1},      // Windows' answer to a zero divisor
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win::qt::MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
  }
}

TEST(QtDialogUnits, PositionAndSizeAreConvertedSeparately) {
  const win::qt::DialogBaseUnits units{6, 13};
  // The status window's value field 1001: x 26, y 12, 24 x 10 units.
  const QRect r = win::qt::MapDialogRect(units, 26, 12, 24, 10);
  EXPECT_EQ(r, QRect(39, 20, 36, 16));
  // A right edge from x + cx would give 36 too here, but not for y 100 h 6:
  // 162.5 -> 163 and 9.75 -> 10, against 106 * 13 / 8 = 172.25 -> 172 - 163 = 9.
  EXPECT_EQ(win::qt::MapDialogRect(units, 2, 100, 42, 6), QRect(3, 163, 63, 10));
}

TEST(QtFrameMetrics, BorderOnlyIsPredictedFromTheTitledFrameAndLearnedLater) {
  FrameMetrics m;
  EXPECT_EQ(m.CaptionHeight(), 0);  // nothing known: no window manager, no caption
  m.SetTitledPrediction(FrameMargins{2, 21, 2, 2});
  EXPECT_EQ(m.Margins(Decoration::Titled), (FrameMargins{2, 21, 2, 2}));
  EXPECT_EQ(m.Margins(Decoration::Bordered), (FrameMargins{2, 2, 2, 2}));
  EXPECT_EQ(m.Margins(Decoration::None), FrameMargins{});
  EXPECT_EQ(m.CaptionHeight(), 19);

  // The window manager drew a wider border than predicted.
  EXPECT_TRUE(m.Learn(Decoration::Bordered, FrameMargins{3, 3, 3, 3}));
  EXPECT_FALSE(m.Learn(Decoration::Bordered, FrameMargins{3, 3, 3, 3}));
  EXPECT_EQ(m.CaptionHeight(), 18);
  // A learned border is kept when the titled frame is learned afresh.
  EXPECT_TRUE(m.Learn(Decoration::Titled, FrameMargins{4, 24, 4, 4}));
  EXPECT_EQ(m.Margins(Decoration::Bordered), (FrameMargins{3, 3, 3, 3}));
  EXPECT_EQ(m.CaptionHeight(), 21);
  // Nonsense is refused; an undecorated window has nothing to learn.
  EXPECT_FALSE(m.Learn(Decoration::Titled, FrameMargins{-1, 20, 0, 0}));
  EXPECT_FALSE(m.Learn(Decoration::None, FrameMargins{1, 1, 1, 1}));
  EXPECT_EQ(m.Margins(Decoration::None), FrameMargins{});
  // A caption bar never has a negative height.
  EXPECT_TRUE(m.Learn(Decoration::Bordered, FrameMargins{4, 30, 4, 4}));
  EXPECT_EQ(m.CaptionHeight(), 0);
}

}  // namespace
