// The monitor in the user's language, as the headless backend shows it: the
// status window, its system menu, the icons' menu, the version dialog, a
// warning box, the first-run notices and the exit question. Under English
// every text comes from the catalog and none holds a Japanese character;
// under a Japanese locale, and under C (where gettext ignores LANGUAGE),
// every text is the original byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/lm_wire.h"
#include "platform/system/translate.h"
#include "tests/platform/japanese_text.h"
#include "tests/ui/status_window_fixture.h"

namespace {

using testing_support::FirstJapanese;
using testing_support::StatusWindowTest;

struct Language {
  const char* name;
  const char* lcAll;     // the locale (C.UTF-8 and C are always there)
  const char* language;  // LANGUAGE
  bool english;          // false: the source texts
};

constexpr Language kLanguages[] = {
    {"English", "C.UTF-8", "en", true},
    {"Japanese", "C.UTF-8", "ja", false},
    {"C", "C", "en", false},  // gettext ignores LANGUAGE under C
    {"NoCatalog", "C.UTF-8", "de", false},
};

// What the English catalog must show where the window has Japanese.
struct Shown {
  const char* source;
  const char* english;
};
constexpr Shown kEnglish[] = {
    {" ファン ", " Fans "},
    {" 温  度 ", " Temperatures "},
    {" 電  圧 ", " Voltages "},
    {"ﾊﾞｰｼﾞｮﾝ情報(&A)", "&About VANTRELL"},
    {"バージョン情報", "About VANTRELL"},
    {"モニタの一時停止", "Pause Monitoring"},
    {"高精度モニタ", "High-Precision Monitoring"},
    {"常に手前に表示", "Always on Top"},
    {"警告画面を表示", "Show Warnings"},
    {"ウィンドウを隠す", "Hide Window"},
    {"終了時に設定保存", "Save Settings on Exit"},
    {"即時計測を行う", "Measure Now"},
    {"新しい設定を反映", "Apply New Settings"},
    {"現在の設定を保存", "Save Settings Now"},
    {"プログラムの終了", "Exit"},
    {"ワーニング情報", "Warning"},
    {"インフォメーション情報", "Information"},
    {"エラー情報", "Error"},
    {"終了の確認", "Confirm Exit"},
    {"ドキュメントを良く読んでからご利用下さい。", "Read the documentation before you use this program."},
    {"プログラムを終了しますか？", "Exit the program?"},
};

// The text a person sees for a source text under the language.
std::string Expected(const Language& lang, const std::string& source) {
  if (!lang.english) return source;
  for (const Shown& s : kEnglish) {
    if (source == s.source) return s.english;
  }
  return source;  // texts that read the same in English ("CPU", "+5V", "OK")
}

class Languages : public StatusWindowTest, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    ::setenv("LC_ALL", GetParam().lcAll, 1);
    ::setenv("LANGUAGE", GetParam().language, 1);
    win::SetUpLanguage();
    StatusWindowTest::SetUp();
  }

  // Every text must be what the language shows; under English, also free of Japanese.
  void Check(const std::string& where, const std::string& source, const std::string& shown) {
    EXPECT_EQ(shown, Expected(GetParam(), source)) << where;
    if (GetParam().english) {
      EXPECT_EQ(FirstJapanese(shown), "") << where << ": " << shown;
    }
  }
};

TEST_P(Languages, StatusWindowAndItsSystemMenu) {
  Open();
  win::HeadlessWindow* w = Hwnd();
  ASSERT_NE(w, nullptr);
  int groups = 0;
  for (const win::HeadlessWindow::Control& c : w->Controls()) {
    if (c.tmpl->kind == win::ControlKind::ValueField) continue;
    Check("control at " + std::to_string(c.tmpl->x) + "," + std::to_string(c.tmpl->y), c.tmpl->text, c.text);
    groups += c.tmpl->kind == win::ControlKind::GroupBox;
  }
  EXPECT_EQ(groups, 3);
  EXPECT_EQ(w->GetTitle(), "VANTRELL");
  ASSERT_FALSE(w->SystemMenuItems().empty());
  Check("system menu", "ﾊﾞｰｼﾞｮﾝ情報(&A)", w->SystemMenuItems().back().text);
}

TEST_P(Languages, IconMenu) {
  Open();
  headless_->QueueMenuChoice(0u);
  ASSERT_TRUE(headless_->ClickTrayIcon(headless_->NotifyIcons().front().id, true));
  headless_->ProcessPending();
  const auto menus = headless_->TrackedMenus();
  ASSERT_EQ(menus.size(), 1u);
  const win::MenuTemplate* tmpl = QuentorResources()->FindMenu(IDR_TRAYMENU);
  ASSERT_EQ(menus[0].menu.items.size(), tmpl->popup.size());
  for (std::size_t i = 0; i < tmpl->popup.size(); ++i) {
    if (tmpl->popup[i].text == nullptr) continue;
    Check("menu item " + std::to_string(tmpl->popup[i].id), tmpl->popup[i].text, menus[0].menu.items[i].text);
  }
}

TEST_P(Languages, VersionDialog) {
  Open();
  std::vector<std::string> seen;
  headless_->SetIdleHook([&] {
    win::HeadlessWindow* about = headless_->Find(IDD_ABOUTBOX);
    if (about == nullptr || !about->IsVisible() || !seen.empty()) return false;
    seen.push_back(about->GetTitle());
    for (const win::HeadlessWindow::Control& c : about->Controls()) seen.push_back(c.text);
    return headless_->PressEnter(about);
  });
  ASSERT_TRUE(headless_->ChooseSystemMenuItem(window_->GetSafeHwnd(), IDM_ABOUTBOX));
  headless_->ProcessPending();
  ASSERT_FALSE(seen.empty());
  const win::DialogTemplate* tmpl = QuentorResources()->FindDialog(IDD_ABOUTBOX);
  Check("version dialog title", tmpl->caption, seen[0]);
  for (std::size_t i = 0; i < tmpl->controls.size(); ++i) {
    if (tmpl->controls[i].id == IDC_VERSION) {
      EXPECT_EQ(seen[i + 1], "Version 1.50");
    } else {
      Check("version dialog control", tmpl->controls[i].text, seen[i + 1]);
    }
  }
}

TEST_P(Languages, WarningBox) {
  ASSERT_TRUE(SetBoard("LM75:0x49.TEMP=75.0"));
  WriteProfile(std::string(kQuietProfile) + "WarnFan3=1\n");
  Open();
  ClickMeasure();
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  Check("warning title", "ワーニング情報", boxes[0].title);
  const std::string source = "次の問題を検出しました。\n\n・CPU温度が高温になっています。\n・Fan3が停止しています。\n";
  if (GetParam().english) {
    EXPECT_EQ(boxes[0].text, "These problems were found:\n\n• The CPU temperature is too high.\n• Fan3 has stopped.\n");
    EXPECT_EQ(FirstJapanese(boxes[0].text), "");
  } else {
    EXPECT_EQ(boxes[0].text, source);
  }
}

TEST_P(Languages, FirstRunNoticesAndExitQuestion) {
  WriteProfile("");  // no profile of this version: the first-run notices
  Open();
  headless_->QueueAnswer(win::IDCANCEL);
  headless_->QueueMenuChoice(ID_EXIT);
  ASSERT_TRUE(headless_->ClickTrayIcon(headless_->NotifyIcons().front().id, true));
  headless_->ProcessPending();
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  Check("notice title", "インフォメーション情報", boxes[0].title);
  Check("notice", "ドキュメントを良く読んでからご利用下さい。", boxes[0].text);
  Check("second notice title", "インフォメーション情報", boxes[1].title);
  if (GetParam().english) {
    EXPECT_EQ(FirstJapanese(boxes[1].text), "") << boxes[1].text;
  } else {
    EXPECT_EQ(boxes[1].text, "ウィンドウ表示に関する情報を初期化しました。");
  }
  Check("exit title", "終了の確認", boxes[2].title);
  Check("exit question", "プログラムを終了しますか？", boxes[2].text);
}

// The UDP record of a measurement is the same bytes in every language (each
// language's run compares with the one record below). A NetworkBind that is
// not an address keeps the server, and any socket, away while Network=1
// still keeps the record; its error box is in the language.
TEST_P(Languages, UdpRecordIsTheSameInEveryLanguage) {
  WriteProfile(std::string(kQuietProfile) + "Network=1\nNetworkBind=nowhere\n");
  Open();
  ClickMeasure();
  const auto boxes = headless_->MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  Check("error title", "エラー情報", boxes[0].title);
  if (GetParam().english) {
    EXPECT_EQ(boxes[0].text.rfind("The status server was not started: the network settings are invalid.\n", 0), 0u)
        << boxes[0].text;
  } else {
    EXPECT_EQ(boxes[0].text.rfind("ネットワーク設定に誤りがあるため、ステータスサーバーを開始しません。\n", 0), 0u);
  }
  LMDATA expected{};
  const char* const texts[13] = {"45.5", "38.0", "30.0", "2.80", "1.50", "3.30", "5.01",
                                 "-4.99", "12.00", "-12.02", "4500", "3013", "0"};
  for (int i = 0; i < 13; ++i) {
    std::memcpy(reinterpret_cast<char*>(&expected) + i * LM_FIELD_SIZE, texts[i], std::strlen(texts[i]));
  }
  const LMDATA record = window_->NetworkData();
  EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Languages, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
