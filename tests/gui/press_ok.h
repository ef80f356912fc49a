// Answering a message box of the monitor on screen: its one button is OK,
// pressed with the pointer, and the box is gone once its text is no longer
// shown. Called under ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/gui/quentor_on_screen.h"
#include "tests/gui/state_reader.h"
#include "tests/gui/x_session.h"

namespace guitest {

inline void PressOk(QuentorOnScreen& q, const std::string& text, int waitMs) {
  const auto ok = q.Find("button");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->fields.back(), "OK");
  ASSERT_TRUE(q.Click(ParseBox(ok->fields[0])));
  ASSERT_TRUE(WaitUntil([&] {
    const auto b = q.Find("box");
    return !b || Unescape(b->Named("text")) != text;
  }, waitMs));
}

}  // namespace guitest
