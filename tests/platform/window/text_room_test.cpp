// Room for texts wider than their controls: the strips put in at the right
// edges of the controls that need them, and where every other control goes.
#include "platform/window/text_room.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using win::Rect;
using win::TextRoomItem;

// A row of the status window in miniature: a group box spanning two columns
// of labels and fields, and a second group to the right.
//   0 group      [0, 100)
//   1 label      [10, 30)     2 label [10, 34)  (one column, the second longer)
//   3 field      [40, 80)
//   4 group      [110, 200)   5 label [120, 150)
const std::vector<Rect> kLayout = {
    {0, 0, 100, 90}, {10, 10, 30, 20}, {10, 30, 34, 40}, {40, 10, 80, 20}, {110, 0, 200, 90}, {120, 10, 150, 20},
};
constexpr int kClient = 210;

std::vector<TextRoomItem> With(const std::vector<int>& needs) {
  std::vector<TextRoomItem> items;
  for (std::size_t i = 0; i < kLayout.size(); ++i) items.push_back({kLayout[i], needs[i]});
  return items;
}

struct Case {
  const char* name;
  std::vector<int> needs;
  std::vector<int> lefts, rights;  // expected
  int extra;
};

const Case kCases[] = {
    {"all_fit", {90, 20, 24, 0, 60, 30}, {0, 10, 10, 40, 110, 120}, {100, 30, 34, 80, 200, 150}, 0},
    // The first label needs 5 more: it and its group grow, the field and the
    // second group move; the longer label beside it spans the strip at 30.
    {"label_overflows", {0, 25, 0, 0, 0, 0}, {0, 10, 10, 45, 115, 125}, {105, 35, 39, 85, 205, 155}, 5},
    // Both labels of the column overflow: the strip of the first already
    // gives the second 5 of its 8, so one more strip of 3 at 34.
    {"column_overflows_once", {0, 25, 32, 0, 0, 0}, {0, 10, 10, 48, 118, 128}, {108, 35, 42, 88, 208, 158}, 8},
    // A group title wider than its group: the group grows at its right edge,
    // everything inside stays, the second group moves.
    {"group_title", {112, 0, 0, 0, 0, 0}, {0, 10, 10, 40, 122, 132}, {112, 30, 34, 80, 212, 162}, 12},
    // The right group's label: nothing to its left moves.
    {"right_label", {0, 0, 0, 0, 0, 36}, {0, 10, 10, 40, 110, 120}, {100, 30, 34, 80, 206, 156}, 6},
};

class TextRoom : public ::testing::TestWithParam<Case> {};

TEST_P(TextRoom, StripsAndPlaces) {
  const Case& c = GetParam();
  const win::TextRoom room = win::MakeTextRoom(With(c.needs), kClient);
  ASSERT_EQ(room.boxes.size(), kLayout.size());
  EXPECT_EQ(room.extraWidth, c.extra);
  for (std::size_t i = 0; i < kLayout.size(); ++i) {
    EXPECT_EQ(room.boxes[i].left, c.lefts[i]) << "control " << i;
    EXPECT_EQ(room.boxes[i].right, c.rights[i]) << "control " << i;
    EXPECT_EQ(room.boxes[i].top, kLayout[i].top);  // the width alone changes
    EXPECT_EQ(room.boxes[i].bottom, kLayout[i].bottom);
    // Every text has at least the room it needs.
    EXPECT_GE(room.boxes[i].Width(), c.needs[i]) << "control " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TextRoom, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextRoomOrder, BoxesComeBackInTheGivenOrder) {
  // The same controls listed right to left give the same places.
  std::vector<TextRoomItem> reversed;
  const std::vector<int> needs = {0, 25, 32, 0, 0, 36};
  for (std::size_t i = kLayout.size(); i-- > 0;) reversed.push_back({kLayout[i], needs[i]});
  const win::TextRoom forward = win::MakeTextRoom(With(needs), kClient);
  const win::TextRoom backward = win::MakeTextRoom(reversed, kClient);
  ASSERT_EQ(backward.boxes.size(), forward.boxes.size());
  EXPECT_EQ(backward.extraWidth, forward.extraWidth);
  for (std::size_t i = 0; i < kLayout.size(); ++i) {
    EXPECT_EQ(backward.boxes[kLayout.size() - 1 - i], forward.boxes[i]) << i;
  }
}

}  // namespace
