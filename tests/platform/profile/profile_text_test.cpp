// The profile's text rules: how values are found and how an edit changes the
// file, byte for byte.
#include "platform/profile/profile_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace win {
namespace {

// MonitorTimer has a different number on each line that holds it, so the number returned tells
// which line the lookup took. The answer 4 means the first real key line of the first matching
// section: past the comment with 3, ahead of the repeat with 5 and of the second section with 7.
TEST(ProfileText, LookupRules) {
  const std::string text =
      "MonitorTimer=1\n"            // before any section: in none
      "[other]\n"
      "MonitorTimer=2\n"
      "[quentor]\n"
      "; MonitorTimer=3\n"          // a comment, not a key
      "# AnimeTimer=3\n"
      "just some words\n"           // neither section nor key
      "  monitortimer  =  4  \n"    // case and blanks
      "MONITORTIMER=5\n"            // a later line of the same key
      "LogFile = \"/var/log/q u.log\" \n"
      "Quote='x'\n"
      "Half=\"x\n"
      "Empty=\n"
      "[QUENTOR]\n"                 // a second section of the same name
      "AnimeTimer=6\n"
      "MonitorTimer=7\n";
  EXPECT_EQ(FindProfileValue(text, "QUENTOR", "MonitorTimer"), "4");
  // Blanks around the section name and the letter case of both names make no difference in the
  // arguments, just as in the file.
  EXPECT_EQ(FindProfileValue(text, " Quentor ", "MONITORTIMER"), "4");
  EXPECT_EQ(FindProfileValue(text, "other", "monitortimer"), "2");
  // The blanks around the value go first, then one enclosing pair of quotes; the blank inside the
  // quotes stays.
  EXPECT_EQ(FindProfileValue(text, "QUENTOR", "LogFile"), "/var/log/q u.log");
  EXPECT_EQ(FindProfileValue(text, "QUENTOR", "Quote"), "x");
  // The opening quote has no partner at the end, so it belongs to the value.
  EXPECT_EQ(FindProfileValue(text, "QUENTOR", "Half"), "\"x");
  // A key with nothing after its = is present and gives an empty string; nullopt is kept for a key
  // that is not there.
  EXPECT_EQ(FindProfileValue(text, "QUENTOR", "Empty"), "");
  // Only the first section of a name counts.
  EXPECT_EQ(FindProfileValue(text, "QUENTOR", "AnimeTimer"), std::nullopt);
  // This line is in the section, but without an = it is no key, even when asked for by its exact
  // text.
  EXPECT_EQ(FindProfileValue(text, "QUENTOR", "just some words"), std::nullopt);
  EXPECT_EQ(FindProfileValue(text, "missing", "MonitorTimer"), std::nullopt);
  EXPECT_EQ(FindProfileValue(text, "QUENTOR", ""), std::nullopt);
}

// The byte order mark stands directly before the bracket of the header, so a lookup must step over
// it to see the section, while an edit must keep it as the first bytes of the result.
TEST(ProfileText, CrLfAndByteOrderMark) {
  const std::string text = "\xEF\xBB\xBF[QUENTOR]\r\nMonitorTimer=60\r\n";
  EXPECT_EQ(FindProfileValue(text, "QUENTOR", "MonitorTimer"), "60");
  // The added line takes the CR LF ending of the lines around it; a bare LF would leave the file
  // with mixed line ends.
  EXPECT_EQ(SetProfileValue(text, "QUENTOR", "AnimeTimer", "300"),
            "\xEF\xBB\xBF[QUENTOR]\r\nMonitorTimer=60\r\nAnimeTimer=300\r\n");
  // The replaced line keeps the spelling of the key found in the file, not the caller's lower-case
  // one.
  EXPECT_EQ(SetProfileValue(text, "QUENTOR", "monitortimer", "5"),
            "\xEF\xBB\xBF[QUENTOR]\r\nMonitorTimer=5\r\n");
}

// One text and its reading; nullopt stands for a text that is no number or does not fit, which is
// different from a reading of 0.
struct IntCase {
  const char* text;
  std::optional<int> value;
};

TEST(ProfileText, IntegerTexts) {
  // Digits are read up to the first character that does not fit, so 42A gives 42, but at least one
  // digit must come first. Without a minus sign, values up to 4294967295 are taken and wrapped to
  // 32 bits: 2147483648 becomes INT_MIN and 4294967295 becomes -1. With a minus sign the limit is
  // 2147483648, since nothing below INT_MIN can be held.
  const IntCase cases[] = {
      {"-1", -1},
      {"+1", 1},
      {"0x1F", 31},
      {"0X1f", 31},
      {"  42", 42},
      {"42A", 42},
      {"42 7", 42},
      {"B42", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"- 1", std::nullopt},
      {"007", 7},
      {"0x", 0},  // the 0 is a number; the x ends it
      {"0xG", 0},
      {"-0x10", -16},
      {"0xe800", 0xE800},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MIN},  // 32-bit pattern, as a UINT result gives it
      {"4294967295", -1},
      {"0xFFFFFFFF", -1},
      {"4294967296", std::nullopt},
      {"4294967297", std::nullopt},
      {"0x100000000", std::nullopt},
      {"-2147483648", INT_MIN},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const IntCase& c : cases) {
    EXPECT_EQ(ParseProfileInt(c.text), c.value) << '"' << c.text << '"';
  }
}

// One edit: a row with remove set carries a null value, which the loop must not pass on or
// compare.
struct EditCase {
  const char* name;
  const char* before;
  bool remove;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

// Every edit touches exactly one line (or adds one line, or a header, a blank
// line and one line); comments, unknown lines and odd spacing stay.
TEST(ProfileText, EditsKeepEveryOtherByte) {
  // The layout has blanks around a key, a line that is neither key nor comment, a comment after
  // the last key, and a last line without a line end. An edit that rebuilt the file from parsed
  // values would lose at least one of these.
  const char* layout =
      "; QUENTOR profile\n"
      "[Other]\n"
      "Key = 1\n"
      "\n"
      "[QUENTOR]\n"
      "   MonitorTimer   =   60   \n"
      "?? unknown line ??\n"
      "AnimeTimer=300\n"
      "; the window\n"
      "\n"
      "[Tail]\n"
      "x=1";
  const EditCase cases[] = {
      {"replace", layout, false, "quentor", "monitortimer", "5",
       "; QUENTOR profile\n[Other]\nKey = 1\n\n[QUENTOR]\nMonitorTimer=5\n?? unknown line ??\n"
       "AnimeTimer=300\n; the window\n\n[Tail]\nx=1"},
      {"new key after the last key of its section", layout, false, "QUENTOR", "Top", "10",
       "; QUENTOR profile\n[Other]\nKey = 1\n\n[QUENTOR]\n   MonitorTimer   =   60   \n"
       "?? unknown line ??\nAnimeTimer=300\nTop=10\n; the window\n\n[Tail]\nx=1"},
      {"new key in a last section without line end", layout, false, "Tail", "y", "2",
       "; QUENTOR profile\n[Other]\nKey = 1\n\n[QUENTOR]\n   MonitorTimer   =   60   \n"
       "?? unknown line ??\nAnimeTimer=300\n; the window\n\n[Tail]\nx=1\ny=2\n"},
      {"new section", layout, false, "New", "k", "v",
       "; QUENTOR profile\n[Other]\nKey = 1\n\n[QUENTOR]\n   MonitorTimer   =   60   \n"
       "?? unknown line ??\nAnimeTimer=300\n; the window\n\n[Tail]\nx=1\n\n[New]\nk=v\n"},
      {"remove", layout, true, "QUENTOR", "MONITORTIMER", nullptr,
       "; QUENTOR profile\n[Other]\nKey = 1\n\n[QUENTOR]\n?? unknown line ??\nAnimeTimer=300\n"
       "; the window\n\n[Tail]\nx=1"},
      {"remove an absent key", layout, true, "QUENTOR", "Top", nullptr, layout},
      {"remove from an absent section", layout, true, "None", "Key", nullptr, layout},
      {"empty file", "", false, "QUENTOR", "MonitorTimer", "60", "[QUENTOR]\nMonitorTimer=60\n"},
      {"section without keys", "[QUENTOR]\n[B]\n", false, "QUENTOR", "A", "1",
       "[QUENTOR]\nA=1\n[B]\n"},
      {"header is the last line", "[QUENTOR]", false, "QUENTOR", "A", "1", "[QUENTOR]\nA=1\n"},
      {"last line ends in a lone carriage return", "[S]\r", false, "S", "A", "1", "[S]\r\nA=1\n"},
      {"after a blank line no second one", "x\n\n", false, "S", "A", "1", "x\n\n[S]\nA=1\n"},
      {"the first of two lines of a key", "[S]\nA=1\nA=2\n", false, "S", "a", "3",
       "[S]\nA=3\nA=2\n"},
      {"the first of two sections", "[S]\nA=1\n[s]\nB=2\n", false, "S", "B", "3",
       "[S]\nA=1\nB=3\n[s]\nB=2\n"},
  };
  for (const EditCase& c : cases) {
    // Only the chosen branch of the conditional is evaluated, so the null value of a removal row
    // never reaches SetProfileValue.
    const std::string out = c.remove ? RemoveProfileValue(c.before, c.section, c.key)
                                     : SetProfileValue(c.before, c.section, c.key, c.value);
    EXPECT_EQ(out, c.after) << c.name;
    // What was set must also be found again. In the row with two sections, B=3 goes into the first
    // one although the second already holds B=2, and the lookup, which stops at the first section,
    // then gives 3.
    if (!c.remove) {
      EXPECT_EQ(FindProfileValue(out, c.section, c.key), c.value) << c.name;
    }
  }
}

TEST(ProfileText, EntriesThatWouldChangeTheStructureAreRefused) {
  // Brackets, = and ; are harmless in a value, because the key and its = already stand before them
  // on the line.
  EXPECT_TRUE(IsWritableProfileEntry("QUENTOR", "LogFile", "C:\\log [1]=x;y"));
  EXPECT_TRUE(IsWritableProfileEntry("QUENTOR", "LogFile", ""));
  // Written as it is, this value would end its line early and add a MonitorTimer key of its own.
  EXPECT_FALSE(IsWritableProfileEntry("QUENTOR", "LogFile", "a\nMonitorTimer=1"));
  EXPECT_FALSE(IsWritableProfileEntry("QUENTOR", "LogFile", "a\rb"));
  // The length is given explicitly: built from the bare literal, the view would end at the zero
  // byte and hold just the a.
  EXPECT_FALSE(IsWritableProfileEntry("QUENTOR", "LogFile", std::string_view("a\0b", 3)));
  EXPECT_FALSE(IsWritableProfileEntry("QUENTOR", "Log=File", "x"));
  EXPECT_FALSE(IsWritableProfileEntry("QUENTOR", "[Other]", "x"));
  // A line starting with ; would be read back as a comment, and the key would be lost.
  EXPECT_FALSE(IsWritableProfileEntry("QUENTOR", ";Key", "x"));
  EXPECT_FALSE(IsWritableProfileEntry("QUENTOR", "  ", "x"));
  EXPECT_FALSE(IsWritableProfileEntry("QUEN]TOR", "Key", "x"));
  EXPECT_FALSE(IsWritableProfileEntry("QUEN\nTOR", "Key", "x"));
  EXPECT_FALSE(IsWritableProfileEntry("", "Key", "x"));
}

}  // namespace
}  // namespace win
