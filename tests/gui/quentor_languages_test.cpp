// The monitor's window in English, in Japanese and under C, on a real X
// server, read from the Qt backend's state report: the first-run notice, the
// status window, the icons' menu, the version dialog and a warning box show
// the texts of the language, and every text fits its control in the font the
// window chose (the width its text needs in that font, as the report gives
// it, within the control's box). In English without any Japanese font
// installed (a fontconfig of the DejaVu fonts alone), the window picks a font
// that has every glyph it draws.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/gui/press_ok.h"
#include "tests/gui/quentor_on_screen.h"
#include "tests/gui/x_session.h"
#include "tests/platform/japanese_text.h"

namespace guitest {
namespace {

constexpr int kWaitMs = 15000;

struct GuiLanguage {
  const char* name;
  std::vector<std::string> env;
  bool english;
  bool latinFontsOnly;
};

const GuiLanguage kLanguages[] = {
    {"English", {"LC_ALL=C.UTF-8", "LANGUAGE=en"}, true, false},
    {"EnglishWithoutJapaneseFonts", {"LC_ALL=C.UTF-8", "LANGUAGE=en"}, true, true},
    {"Japanese", {"LC_ALL=C.UTF-8", "LANGUAGE=ja"}, false, false},
    {"C", {"LC_ALL=C", "LANGUAGE=en"}, false, false},
};

// The group titles, the notice, the menu's first and last items, the
// warning's title and first line, and the version dialog's title.
struct Texts {
  std::vector<std::string> groups;
  std::string noticeTitle, notice, firstItem, lastItem, warningTitle, warningStart, aboutTitle;
};
const Texts kEnglishTexts = {{" Fans ", " Temperatures ", " Voltages "},
                             "Information",
                             "Read the documentation before you use this program.",
                             "Pause Monitoring",
                             "Exit",
                             "Warning",
                             "These problems were found:\n\n• The CPU temperature is too high.\n",
                             "About VANTRELL"};
const Texts kJapaneseTexts = {{" ファン ", " 温  度 ", " 電  圧 "},
                              "インフォメーション情報",
                              "ドキュメントを良く読んでからご利用下さい。",
                              "モニタの一時停止",
                              "プログラムの終了",
                              "ワーニング情報",
                              "次の問題を検出しました。\n\n・CPU温度が高温になっています。\n",
                              "バージョン情報"};

class QuentorLanguages : public ::testing::TestWithParam<GuiLanguage> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(q_.SessionStarted()) << q_.Error();
    std::vector<std::string> env = GetParam().env;
    if (GetParam().latinFontsOnly) {
      const std::string conf = q_.Session().Dir() + "/fonts.conf";
      std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                             "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                             "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include><cachedir>"
                          << q_.Session().Dir() << "/fontconfig</cachedir></fontconfig>\n";
      env.push_back("FONTCONFIG_FILE=" + conf);
    }
    q_.SetEnvironment(env);
  }
  void TearDown() override {
    if (HasFailure()) std::fprintf(stderr, "quentor's output:\n%s\n", q_.Log().c_str());
  }
  const Texts& Expected() const { return GetParam().english ? kEnglishTexts : kJapaneseTexts; }

  // Every text of a window's controls fits its box; under English none has
  // a Japanese character. The texts of the window, in template order.
  std::vector<std::string> CheckControls(const std::string& window) {
    std::vector<std::string> texts;
    for (const ReportRecord& r : q_.Report()) {
      if (r.kind != "control" || r.fields[0] != window) continue;
      const std::string text = Unescape(r.fields[4]);
      const XRect box = ParseBox(r.fields[3]);
      EXPECT_LE(std::stoi(r.Named("need")), box.width) << "\"" << text << "\" in " << r.fields[3];
      if (GetParam().english) {
        EXPECT_EQ(testing_support::FirstJapanese(text), "") << text;
      }
      texts.push_back(text);
    }
    return texts;
  }

  // Waits for a box with the text, checks its title and answers OK.
  void AnswerBox(const std::string& title, const std::string& textStart) {
    std::optional<ReportRecord> box;
    ASSERT_TRUE(WaitUntil([&] {
      box = q_.Find("box");
      return box && Unescape(box->Named("text")).rfind(textStart, 0) == 0;
    }, kWaitMs)) << (box ? Unescape(box->Named("text")) : std::string("no box")) << q_.Log();
    EXPECT_EQ(Unescape(box->Named("title")), title);
    const std::string text = Unescape(box->Named("text"));
    ASSERT_NO_FATAL_FAILURE(PressOk(q_, text, kWaitMs));
  }

  QuentorOnScreen q_;
};

TEST_P(QuentorLanguages, WindowMenuDialogAndBoxesInTheLanguageAndUnclipped) {
  const Texts& t = Expected();
  // A first start: two notices before the window.
  ASSERT_TRUE(q_.Start());
  AnswerBox(t.noticeTitle, t.notice);
  ASSERT_NO_FATAL_FAILURE(AnswerBox(t.noticeTitle, ""));
  ASSERT_TRUE(WaitUntil([&] {
    const auto w = q_.MainWindow();
    return w && w->Named("visible") == "1" && q_.ControlText(1001) == "52.5";
  }, kWaitMs)) << q_.Log();

  const ReportRecord main = *q_.MainWindow();
  const std::vector<std::string> texts = CheckControls(main.fields[0]);
  for (const std::string& group : t.groups) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), group), texts.end()) << group;
  }
  const std::string font = Unescape(main.Named("font"));
  if (GetParam().latinFontsOnly) {
    EXPECT_EQ(font.find("IPA"), std::string::npos) << font;
    EXPECT_NE(font.find("DejaVu"), std::string::npos) << font;
  }
  // The window grows from its template, never below it.
  const std::vector<int> units = ParseNumbers(main.Named("units"));
  EXPECT_GE(ParseBox(main.Named("client")).width, (138 * units[0] + 2) / 4);
  q_.Screenshot(std::string("quentor-language-") + GetParam().name);

  // The icons' menu, once the notification area shows the icon where the
  // report says.
  XRect icon;
  ASSERT_TRUE(WaitUntil([&] {
    const auto tray = q_.Find("tray");
    if (!tray || tray->Named("visible") != "1") return false;
    icon = ParseBox(tray->fields[4]);
    const std::optional<XRect> shown = q_.Session().WindowAt(icon.x + icon.width / 2, icon.y + icon.height / 2);
    return shown && shown->x == icon.x && shown->y == icon.y && shown->width == icon.width;
  }, kWaitMs));
  ASSERT_TRUE(q_.Click(icon, 3));
  ASSERT_TRUE(WaitUntil([&] { return q_.Find("item", "32771").has_value() && q_.Find("item", "32781").has_value(); },
                        kWaitMs));
  EXPECT_EQ(Unescape(q_.Find("item", "32771")->fields.back()), t.firstItem);
  EXPECT_EQ(Unescape(q_.Find("item", "32781")->fields.back()), t.lastItem);
  for (const ReportRecord& r : q_.Report()) {
    if (r.kind == "item" && GetParam().english) {
      EXPECT_EQ(testing_support::FirstJapanese(Unescape(r.fields.back())), "");
    }
  }

  // The version dialog from the menu.
  ASSERT_TRUE(q_.Click(ParseBox(q_.Find("item", "32780")->fields[4])));
  std::vector<ReportRecord> about;
  ASSERT_TRUE(WaitUntil([&] {
    about = q_.WindowsOf(100);
    return !about.empty() && about.back().Named("visible") == "1";
  }, kWaitMs));
  EXPECT_EQ(Unescape(about.back().Named("title")), t.aboutTitle);
  CheckControls(about.back().fields[0]);
  EXPECT_EQ(q_.ControlText(1016, 100), "Version 1.50");
  ASSERT_TRUE(q_.Session().Xdotool({"key", "Escape"}));
  ASSERT_TRUE(WaitUntil([&] {
    const auto w = q_.WindowsOf(100);
    return w.empty() || w.back().Named("visible") == "0";
  }, kWaitMs));

  // A warning, at the measurement that button 1013 asks for.
  ASSERT_EQ(RunProgram({std::string(QUENTOR_BIN_DIR) + "/quensim", q_.ScenarioPath(), "set", "LM75:0x49.TEMP=70"}), 0);
  const std::optional<XRect> measure = q_.ControlBox(1013);
  ASSERT_TRUE(measure);
  q_.WaitOutDoubleClick();
  ASSERT_TRUE(q_.Click(*measure));
  AnswerBox(t.warningTitle, t.warningStart);
  EXPECT_TRUE(q_.Running());
}

INSTANTIATE_TEST_SUITE_P(Table, QuentorLanguages, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace guitest
