// Every user-visible text of the system is UTF-8 here but must stay
// representable in code page 932, the Windows Japanese code page it was
// written in: each one is converted with iconv and back, and any loss (a
// character CP932 lacks, or one it maps to another, as U+301C WAVE DASH comes
// back as U+FF5E) fails.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "monitor/message_texts.h"
#include "net/server_messages.h"
#include "net/lm_wire.h"
#include "platform/window/resources.h"
#include "ui/resources.h"
#include "ui/show_message.h"

namespace {

// Converts text from one charset to another; false when iconv reports a
// character it cannot convert or an incomplete sequence.
bool Convert(const char* from, const char* to, const std::string& text, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input = text;
  char* in = input.data();
  size_t inLeft = input.size();
  out.assign(input.size() * 4 + 16, '\0');
  char* outPtr = out.data();
  size_t outLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || r != 0 || inLeft != 0) return false;  // r > 0: lossy
  out.resize(out.size() - outLeft);
  return true;
}

// True when text survives UTF-8 -> CP932 -> UTF-8 unchanged.
bool RoundTrips(const std::string& text) {
  std::string sjis, back;
  return Convert("UTF-8", "CP932", text, sjis) && Convert("CP932", "UTF-8", sjis, back) &&
         back == text;
}

struct Text {
  std::string where;
  std::string text;
};

// The texts that are not in the resource tables, from the headers that define them.
std::vector<Text> ProgramTexts() {
  std::vector<Text> all = {
      {"message", msg::kReadDocumentation},   {"message", msg::kWindowInfoReset},
      {"message", msg::kVersionInfoFailed},   {"message", msg::kDriverNotRunning},
      {"message", msg::kSmbusLockFailed},     {"message", msg::kThreadCreateFailed},
      {"message", msg::kLm78NotAnswering},    {"message", msg::kLm75NotAnswering},
      {"message", msg::kPriorityFailed},      {"message", msg::kThreadSuspendFailed},
      {"message", msg::kThreadResumeFailed},  {"message", msg::kHistoryOpenFailed},
      {"message", msg::kWarningHeader},       {"message", msg::kExitQuestion},
      {"message", msg::kInternalError},       {"title", kInformationTitle},
      {"title", kErrorTitle},                 {"title", kWarningTitle},
      {"title", kExitTitle},
  };
  for (const char* line : msg::kWarningLines) all.push_back({"warning line", line});
  for (const char* text : {kMsgThreadCreateFailed, kMsgPriorityFailed, kMsgSocketInitFailed,
                           kMsgBindFailed, kMsgSelectFailed, kMsgAccessSettingsInvalid}) {
    all.push_back({"server message", text});
  }
  all.push_back({"caption", "45.5℃/38.0℃/30.0℃"});
  all.push_back({"network icon tip", "VANTRELL NETWORK"});
  all.push_back({"version dialog", std::string("Version ") + LM_VERSION_TEXT});
  return all;
}

// The installer keeps its service's display name in its own source file; the
// test takes the literal from there, so that it checks the text as built.
std::string InstallerDisplayName() {
  std::ifstream in(std::string(QUENTOR_SOURCE_DIR) + "/installer/queninst.cpp");
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch m;
  if (!std::regex_search(source, m, std::regex("kDisplayName\\s*=\\s*\"([^\"]*)\""))) return {};
  return m[1];
}

std::vector<Text> AllTexts() {
  std::vector<Text> all = ProgramTexts();
  const win::ResourceModule& module = *QuentorResources();
  for (const win::DialogTemplate& d : module.dialogs) {
    const std::string id = std::to_string(d.id);
    all.push_back({"dialog " + id + " caption", d.caption});
    all.push_back({"dialog " + id + " font", d.fontFace});
    for (const win::ControlTemplate& c : d.controls) {
      if (c.text != nullptr && *c.text) all.push_back({"dialog " + id + " control", c.text});
    }
  }
  for (const win::StringResource& s : module.strings) {
    all.push_back({"string " + std::to_string(s.id), s.text});
  }
  for (const win::MenuTemplate& m : module.menus) {
    for (const win::MenuItemTemplate& item : m.popup) {
      if (item.text != nullptr) all.push_back({"menu item " + std::to_string(item.id), item.text});
    }
  }
  return all;
}

TEST(Cp932Texts, EveryUserVisibleTextConvertsWithoutLoss) {
  std::vector<Text> all = AllTexts();
  ASSERT_GT(all.size(), 60u);
  const std::string displayName = InstallerDisplayName();
  ASSERT_EQ(displayName, "VANTRELL 補助ﾃﾞﾊﾞｲｽﾄﾞﾗｲﾊﾞ");
  all.push_back({"installer display name", displayName});
  for (const Text& t : all) EXPECT_TRUE(RoundTrips(t.text)) << t.where << ": " << t.text;
}

// The check itself must catch what it is there for.
TEST(Cp932Texts, TheCheckRejectsCharactersOutsideCp932) {
  EXPECT_TRUE(RoundTrips("温度 ℃ ・ ？ ＭＳ ゴシック"));
  EXPECT_FALSE(RoundTrips("\xF0\x9F\x94\xA5"));    // an emoji: no CP932 code at all
  EXPECT_FALSE(RoundTrips("-5 \xE2\x88\x92 5"));   // U+2212 MINUS SIGN comes back as U+FF0D
  EXPECT_FALSE(RoundTrips("\xE3\x80\x9C"));        // U+301C WAVE DASH comes back as U+FF5E
  // Half-width katakana stay half-width: one byte each.
  std::string sjis;
  ASSERT_TRUE(Convert("UTF-8", "CP932", "ﾃﾞﾊﾞｲｽ", sjis));
  EXPECT_EQ(sjis.size(), 6u);
}

TEST(Cp932Texts, HalfWidthKatakanaWhereTheyBelong) {
  // "ﾃﾞﾊﾞｲｽﾄﾞﾗｲﾊﾞ" and "ﾊﾞｰｼﾞｮﾝ" are half-width: one byte per character in CP932.
  std::string sjis;
  const win::ResourceModule& module = *QuentorResources();
  const char* menuText = nullptr;
  for (const win::StringResource& r : module.strings) {
    if (r.id == IDS_ABOUTBOX) menuText = r.text;
  }
  ASSERT_NE(menuText, nullptr);
  ASSERT_TRUE(Convert("UTF-8", "CP932", menuText, sjis));
  EXPECT_EQ(sjis, "\xCA\xDE\xB0\xBC\xDE\xAE\xDD\x8F\xEE\x95\xF1(&A)");  // ﾊﾞｰｼﾞｮﾝ情報(&A)
}

}  // namespace
