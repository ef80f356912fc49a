// The monitor's resources as the backends read them: every picture decodes at
// 16 x 16 with the colours its description promises, the menu holds its
// eleven commands and two separators in order, and every control of the two
// dialog templates lies inside its dialog.
#include "ui/resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "monitor/display_texts.h"

namespace {

// Colours are 0xAARRGGBB. These are all opaque, while a fully transparent pixel is 0 and so cannot
// be mistaken for black.
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kYellow = 0xFFFFFF00;
constexpr std::uint32_t kDarkRed = 0xFF800000;
constexpr std::uint32_t kRed = 0xFFFF0000;

// The transparent value 0 counts as a colour too, which matters for the limit of 16 and for the
// exact set expected of the network picture.
std::set<std::uint32_t> Colours(const win::Icon& icon) {
  return {icon.argb.begin(), icon.argb.end()};
}

int Count(const win::Icon& icon, std::uint32_t colour) {
  int n = 0;
  for (std::uint32_t p : icon.argb) n += p == colour;
  return n;
}

// Returns a value, so it cannot use fatal assertions. When the picture is missing, the caller gets
// a default icon along with the recorded failure.
win::Icon Decode(int id) {
  win::Icon icon;
  const win::IconPicture* picture = QuentorResources()->FindIcon(id);
  EXPECT_NE(picture, nullptr) << id;
  if (picture != nullptr) {
    EXPECT_TRUE(win::DecodeXpm(*picture, icon)) << id;
  }
  return icon;
}

TEST(Resources, EveryPictureIs16By16WithAtMost16ColoursAndTransparentCorners) {
  for (int id : {IDR_MAINFRAME, IDI_HEAT0, IDI_HEAT1, IDI_HEAT2, IDI_HEAT3, IDI_STOPPED,
                 IDI_NETWORK}) {
    const win::Icon icon = Decode(id);
    ASSERT_EQ(icon.width, 16) << id;
    ASSERT_EQ(icon.height, 16) << id;
    // Fatal, because the pixels are indexed below. They lie row by row, 16 to a row, so 15 * 16 =
    // 240 is the bottom left corner.
    ASSERT_EQ(icon.argb.size(), 256u) << id;
    EXPECT_LE(Colours(icon).size(), 16u) << id;
    if (id != IDR_MAINFRAME) {  // the round badges and the globe
      EXPECT_EQ(icon.argb[0], 0u) << id;
      EXPECT_EQ(icon.argb[15 * 16], 0u) << id;
    }
  }
}

TEST(Resources, HeatPicturesRedden) {
  const win::Icon level0 = Decode(IDI_HEAT0), level1 = Decode(IDI_HEAT1),
                  level2 = Decode(IDI_HEAT2), level3 = Decode(IDI_HEAT3),
                  stopped = Decode(IDI_STOPPED);
  // The same yellow badge in every picture; the blades change colour.
  for (const win::Icon* icon : {&level0, &level1, &level2, &level3, &stopped}) {
    EXPECT_GT(Count(*icon, kYellow), 80);
  }
  // The black pixels of level 0 set the measure for the others: the red and dark red ones must add
  // up to the same number, so the blades change colour but keep their area.
  const int blades = Count(level0, kBlack);
  EXPECT_GT(blades, 40);
  EXPECT_EQ(Count(level0, kRed) + Count(level0, kDarkRed), 0);
  EXPECT_EQ(Count(level1, kDarkRed), blades);
  EXPECT_EQ(Count(level1, kRed), 0);
  EXPECT_GT(Count(level2, kDarkRed), 0);
  EXPECT_GT(Count(level2, kRed), 0);
  // Level 2 is the mixed step, with both reds present and together making up the whole blades.
  EXPECT_EQ(Count(level2, kDarkRed) + Count(level2, kRed), blades);
  EXPECT_EQ(Count(level3, kRed), blades);
  EXPECT_EQ(Count(level3, kBlack) + Count(level3, kDarkRed), 0);
  // Crossed out: black blades under a red X through the centre.
  EXPECT_GT(Count(stopped, kBlack), 0);
  EXPECT_GT(Count(stopped, kRed), 30);
  // Row times 16 plus column: 7 * 16 + 7 is near the centre, and the two below are columns 2 and
  // 13 of row 2, mirror images of each other, where the upper arms of the X lie.
  EXPECT_EQ(stopped.argb[7 * 16 + 7], kRed);
  EXPECT_EQ(stopped.argb[2 * 16 + 2], kRed);
  EXPECT_EQ(stopped.argb[2 * 16 + 13], kRed);
}

TEST(Resources, NetworkPictureIsBlackAndWhiteWithARedMark) {
  const win::Icon icon = Decode(IDI_NETWORK);
  EXPECT_EQ(Colours(icon), (std::set<std::uint32_t>{0u, kBlack, kWhite, kRed}));
  EXPECT_LT(Count(icon, kRed), Count(icon, kBlack));
}

TEST(Resources, TrayMenuHoldsElevenCommandsAndTwoSeparators) {
  const win::MenuTemplate* menu = QuentorResources()->FindMenu(IDR_TRAYMENU);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->popup.size(), 13u);
  // Advances only on commands, not on separators, so the ids must run without a gap across the
  // whole menu.
  win::UINT next = ID_FIRSTCOMMAND;
  for (std::size_t i = 0; i < menu->popup.size(); ++i) {
    const win::MenuItemTemplate& item = menu->popup[i];
    // The separators are known by their place and must have id 0 and no text.
    if (i == 6 || i == 11) {
      EXPECT_EQ(item.id, 0u);
      EXPECT_EQ(item.text, nullptr);
      continue;
    }
    EXPECT_EQ(item.id, next++) << i;
    ASSERT_NE(item.text, nullptr);
    EXPECT_GT(std::string(item.text).size(), 0u);
  }
  // After the last command, next stands one past it. With 13 entries less 2 separators, the range
  // of ids must cover exactly 11 commands, so adding one means changing the places and the count
  // here too.
  EXPECT_EQ(next, ID_LASTCOMMAND + 1);
  EXPECT_STREQ(menu->popup[0].text, "モニタの一時停止");
  EXPECT_STREQ(menu->popup[12].text, "プログラムの終了");
}

void ExpectControlsInside(const win::DialogTemplate& d) {
  std::set<int> ids;
  for (const win::ControlTemplate& c : d.controls) {
    EXPECT_GE(c.x, 0) << c.text;
    EXPECT_GE(c.y, 0) << c.text;
    // The far edge may touch the dialog's border but not pass it.
    EXPECT_LE(c.x + c.cx, d.cx) << d.id << " control " << c.id << " \"" << c.text << '"';
    EXPECT_LE(c.y + c.cy, d.cy) << d.id << " control " << c.id << " \"" << c.text << '"';
    // Labels that are never looked up share the id -1; any other id must be unique, or a lookup by
    // id could reach the wrong control.
    if (c.id != -1) {
      EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id " << c.id;
    }
  }
}

TEST(Resources, StatusWindowTemplate) {
  const win::DialogTemplate* d = QuentorResources()->FindDialog(IDD_STATUS);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->caption, "VANTRELL");
  EXPECT_EQ(d->x, 0);
  EXPECT_EQ(d->y, 0);
  EXPECT_TRUE(d->style & win::WS_VISIBLE);
  // WS_CAPTION consists of two bits, one of them WS_BORDER, so the whole mask is compared; a plain
  // truth test would pass with the border alone.
  EXPECT_EQ(d->style & win::WS_CAPTION, win::WS_CAPTION);
  EXPECT_TRUE(d->exStyle & win::WS_EX_APPWINDOW);
  ASSERT_EQ(d->controls.size(), 45u);
  ExpectControlsInside(*d);

  // The thirteen value fields, and the three bars as the only tab stops, the
  // measure button first.
  int values = 0;
  for (const DisplayField& f : kDisplayFields) {
    for (const win::ControlTemplate& c : d->controls) {
      if (c.id != f.controlId) continue;
      ++values;
      EXPECT_EQ(c.kind, win::ControlKind::ValueField) << c.id;
      EXPECT_EQ(c.align, win::TextAlign::Right) << c.id;
    }
  }
  // Ids are unique by the check above, so 13 matches mean that each display field has its own
  // control.
  EXPECT_EQ(values, 13);
  // Keeps the order of the template, which is also the tab order of a dialog, so the comparison
  // below checks the order as well as the members.
  std::vector<int> tabStops;
  for (const win::ControlTemplate& c : d->controls) {
    if (c.style & win::CS_TABSTOP) tabStops.push_back(c.id);
    // Only the buttons report clicks: a double click over a label reaches the window.
    if (c.kind != win::ControlKind::PushButton) {
      EXPECT_FALSE(c.style & win::CS_NOTIFY) << c.text;
    }
  }
  EXPECT_EQ(tabStops, (std::vector<int>{IDC_MEASURE, IDC_RELOAD, IDC_DISPLAYMODE}));
}

TEST(Resources, VersionDialogTemplateAndSystemMenuText) {
  const win::DialogTemplate* d = QuentorResources()->FindDialog(IDD_ABOUTBOX);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->caption, "バージョン情報");
  EXPECT_FALSE(d->style & win::WS_VISIBLE);
  ExpectControlsInside(*d);
  // They start as false, so a control missing from the template fails the test just like one with
  // the wrong kind or content.
  bool ok = false, version = false, icon = false;
  for (const win::ControlTemplate& c : d->controls) {
    if (c.id == win::IDOK) ok = c.kind == win::ControlKind::DefPushButton;
    // Only the template's text; the menu test reads "Version 1.50" from the opened dialog, so it
    // is replaced at run time.
    if (c.id == IDC_VERSION) version = std::string(c.text) == "Version 0.00";
    if (c.kind == win::ControlKind::Icon) icon = c.iconResource == IDR_MAINFRAME;
  }
  EXPECT_TRUE(ok);
  EXPECT_TRUE(version);
  EXPECT_TRUE(icon);
  EXPECT_STREQ(QuentorResources()->FindString(IDS_ABOUTBOX), "ﾊﾞｰｼﾞｮﾝ情報(&A)");
}

}  // namespace
