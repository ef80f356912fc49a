// Resource look-ups and the XPM pictures behind the icons.
#include "platform/window/resources.h"

#include <gtest/gtest.h>

#include "test_dialog.h"

namespace {

using namespace win;

// Each kind of resource has its own numbers: 102 finds a dialog but no string. An unknown number
// gives null.
TEST(Resources, LookUpsByNumber) {
  const ResourceModule& m = testdlg::kModule;
  ASSERT_NE(m.FindDialog(102), nullptr);
  EXPECT_STREQ(m.FindDialog(102)->caption, "VANTRELL");
  EXPECT_EQ(m.FindDialog(103), nullptr);
  EXPECT_STREQ(m.FindString(101), "ﾊﾞｰｼﾞｮﾝ情報(&A)");
  EXPECT_EQ(m.FindString(102), nullptr);
  ASSERT_NE(m.FindMenu(144), nullptr);
  EXPECT_EQ(m.FindMenu(144)->popup.size(), 4u);
  EXPECT_EQ(m.FindMenu(145), nullptr);
  EXPECT_NE(m.FindIcon(128), nullptr);
  EXPECT_EQ(m.FindIcon(129), nullptr);
}

// The header reads width 3, height 2, 4 colours, 2 characters per pixel, so "r.g.b." is three
// pixels and the key of the transparent colour is two spaces. #0f0 widens to 00FF00, and the
// twelve-digit form, four digits per channel, is reduced to 8 bits each.
TEST(Resources, DecodesColoursTransparencyAndWideKeys) {
  const char* const xpm[] = {
      "3 2 4 2", "   c None", "r. c #FF0000", "g. c #0f0", "b. c #00000000FFFF",
      "r.g.b.",  "    r.",
  };
  Icon icon;
  // Seven lines: one header, four colours and two rows.
  ASSERT_TRUE(DecodeXpm(IconPicture{1, xpm, 7}, icon));
  EXPECT_EQ(icon.width, 3);
  EXPECT_EQ(icon.height, 2);
  // Pixels run row by row from the top; opaque ones carry alpha FF, transparent ones are 0
  // throughout.
  EXPECT_EQ(icon.argb, (std::vector<std::uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0, 0,
                                                   0xFFFF0000}));
}

TEST(Resources, MalformedPicturesAreRefusedAndLeaveTheOutputAlone) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"no header", {"", ". c None", ".."}},
      {"zero size", {"0 1 1 1", ". c None", ""}},
      {"huge", {"5000 1 1 1", ". c None", "."}},
      {"missing rows", {"2 2 1 1", ". c None", ".."}},
      {"short row", {"2 1 1 1", ". c None", "."}},
      {"long row", {"2 1 1 1", ". c None", "..."}},
      {"unknown pixel", {"2 1 1 1", ". c None", ".x"}},
      {"duplicate key", {"1 1 2 1", ". c None", ". c #000000", "."}},
      {"bad colour", {"1 1 1 1", ". c #12345", "."}},
      {"colour name", {"1 1 1 1", ". c red", "."}},
      {"no colour key", {"1 1 1 1", ". m #000000", "."}},
      {"null row", {"1 1 1 1", ". c None", nullptr}},
  };
  for (const Case& c : cases) {
    Icon icon;
    // A mark that a refused decode must not overwrite.
    icon.width = 77;
    // The line count tells the decoder where the array ends: "missing rows" passes 3 lines where
    // its header calls for 1 + 1 + 2 = 4.
    EXPECT_FALSE(DecodeXpm(IconPicture{1, c.lines.data(), static_cast<int>(c.lines.size())}, icon))
        << c.name;
    EXPECT_EQ(icon.width, 77) << c.name;
  }
  Icon icon;
  EXPECT_FALSE(DecodeXpm(IconPicture{1, nullptr, 0}, icon));
}

TEST(Resources, LoadIconImageScalesAndRecordsItsResource) {
  // A requested size of 0 by 0 keeps the picture's own size, here 4 by 2.
  HICON native = LoadIconImage(&testdlg::kModule, 128, 0, 0);
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->resource, 128);
  EXPECT_EQ(native->width, 4);
  EXPECT_EQ(native->height, 2);
  HICON big = LoadIconImage(&testdlg::kModule, 128, 8, 4);
  ASSERT_NE(big, nullptr);
  // Asserted before the loop indexes up to 31. Target pixel (5, 3), for example, must equal source
  // pixel (2, 1), which is index 6.
  ASSERT_EQ(big->argb.size(), 32u);
  // Nearest neighbour: each source pixel becomes a 2 x 2 block.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(big->argb[static_cast<size_t>(y * 8 + x)],
                native->argb[static_cast<size_t>((y / 2) * 4 + x / 2)])
          << x << "," << y;
  // The caller owns each loaded icon and destroys it; a null handle is reported as false.
  EXPECT_TRUE(DestroyIcon(big));
  EXPECT_TRUE(DestroyIcon(native));
  EXPECT_FALSE(DestroyIcon(nullptr));
  EXPECT_EQ(LoadIconImage(&testdlg::kModule, 136, 16, 16), nullptr) << "malformed picture";
  EXPECT_EQ(LoadIconImage(&testdlg::kModule, 129, 16, 16), nullptr) << "no such icon";
  EXPECT_EQ(LoadIconImage(nullptr, 128, 16, 16), nullptr);
}

}  // namespace
