// The catalogs in po/ as CI checks them: msgfmt's statistics of the English
// catalog, and po/update.sh --check, which extracts the texts of the sources
// afresh and names every one a catalog lacks. The check itself is shown to
// catch a missing, a fuzzy and a changed Japanese text.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/shell.h"
#include "tests/platform/temp_folder.h"

namespace {

const std::string kPo = std::string(QUENTOR_SOURCE_DIR) + "/po";

using Outcome = testing_support::ShellOutcome;

// Standard output and standard error together.
Outcome Shell(const std::string& command) { return testing_support::RunShell(command + " 2>&1"); }

// Replaces the first occurrence of `from` in text; fails the test when absent.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Catalogs, EnglishHasEveryTextTranslatedAndNoneFuzzy) {
  const Outcome run = Shell("msgfmt --check --statistics -o /dev/null " + kPo + "/en.po");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(" translated message"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("untranslated"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("fuzzy"), std::string::npos) << run.out;
}

TEST(Catalogs, JapaneseIsWellFormedAndNoneFuzzy) {
  const Outcome run = Shell("msgfmt --check --statistics -o /dev/null " + kPo + "/ja.po");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find("fuzzy"), std::string::npos) << run.out;
}

// The one check the lead runs after merging: it names each text that a
// catalog lacks.
TEST(Catalogs, EveryTextOfTheSourcesIsInTheCatalogs) {
  const Outcome run = Shell(kPo + "/update.sh --check");
  EXPECT_EQ(run.status, 0) << "texts the catalogs lack (run po/update.sh, then translate):\n" << run.out;
}

class CatalogCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    en_ = testing_support::ReadFile(kPo + "/en.po");
    ja_ = testing_support::ReadFile(kPo + "/ja.po");
    ASSERT_FALSE(en_.empty());
    ASSERT_FALSE(ja_.empty());
  }
  Outcome Check(const std::string& en, const std::string& ja) {
    testing_support::WriteFile(folder_.File("en.po"), en);
    testing_support::WriteFile(folder_.File("ja.po"), ja);
    return Shell(kPo + "/update.sh --check " + folder_.Path());
  }
  testing_support::TempFolder folder_;
  std::string en_;
  std::string ja_;
};

TEST_F(CatalogCheck, PassesOnTheCatalogsAsTheyAre) {
  const Outcome run = Check(en_, ja_);
  EXPECT_EQ(run.status, 0) << run.out;
}

TEST_F(CatalogCheck, NamesAnEnglishTextThatIsMissing) {
  const std::string en = Replaced(en_, "msgstr \"Exit the program?\"", "msgstr \"\"");
  const Outcome run = Check(en, ja_);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("en.po: missing: \"プログラムを終了しますか？\""), std::string::npos) << run.out;
}

TEST_F(CatalogCheck, NamesAFuzzyText) {
  const std::string en = Replaced(en_, "msgid \"プログラムを終了しますか？\"",
                                  "#, fuzzy\nmsgid \"プログラムを終了しますか？\"");
  const Outcome run = Check(en, ja_);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("en.po: fuzzy: \"プログラムを終了しますか？\""), std::string::npos) << run.out;
}

TEST_F(CatalogCheck, NamesAnEnglishSourceTextWithoutJapanese) {
  const std::string ja = Replaced(ja_, "msgstr \"不明なオプションです\"", "msgstr \"\"");
  const Outcome run = Check(en_, ja);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("ja.po: missing: \"unknown option\""), std::string::npos) << run.out;
}

TEST_F(CatalogCheck, RefusesAJapaneseCatalogThatChangesAJapaneseText) {
  const std::string ja = Replaced(ja_, "msgid \"プログラムを終了しますか？\"\nmsgstr \"プログラムを終了しますか？\"",
                                  "msgid \"プログラムを終了しますか？\"\nmsgstr \"終了しますか？\"");
  const Outcome run = Check(en_, ja);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("ja.po: changes a Japanese text: \"プログラムを終了しますか？\""), std::string::npos)
      << run.out;
}

}  // namespace
