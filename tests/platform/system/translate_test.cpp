// The language as gettext takes it from the environment, the catalogs found
// from the program's folder, and the formatting of translated texts.
#include "platform/system/translate.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr const char* kCancel = "キャンセル";  // a source text of the catalogs

struct Setting {
  const char* lcAll;
  const char* language;
  const char* shown;  // nullptr: the source text itself
};

const Setting kSettings[] = {
    {"C.UTF-8", "en", "Cancel"},
    {"C.UTF-8", "de:en", "Cancel"},  // no German catalog: the next language
    {"C.UTF-8", "de", nullptr},      // no catalog at all: the source text
    {"C.UTF-8", "ja", nullptr},      // a Japanese source text stays as it is
    {"C", "en", nullptr},            // gettext ignores LANGUAGE under C
    {"POSIX", "en", nullptr},
    {"xx_YY.UTF-8", "en", nullptr},  // a locale the machine lacks leaves C
};

class Language : public ::testing::TestWithParam<Setting> {};

TEST_P(Language, ChoosesAsGettextDoes) {
  ::setenv("LC_ALL", GetParam().lcAll, 1);
  ::setenv("LANGUAGE", GetParam().language, 1);
  win::SetUpLanguage();
  // Byte for byte; under "ja" the text comes from the catalog's own copy.
  EXPECT_STREQ(win::Tr(kCancel),
               GetParam().shown == nullptr ? kCancel : GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, Language, ::testing::ValuesIn(kSettings));

TEST(Translate, EnglishSourceTextsGetJapanese) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::setenv("LANGUAGE", "ja", 1);
  win::SetUpLanguage();
  EXPECT_STREQ(win::Tr("unknown option"), "不明なオプションです");
}

// The C library's texts in a sentence of ours (a strerror reason) come in
// the same character set as ours, not as question marks for LC_CTYPE "C".
TEST(Translate, TheCLibrarysTextsAreUtf8Too) {
  if (::access("/usr/share/locale/ja/LC_MESSAGES/libc.mo", R_OK) != 0) {
    GTEST_SKIP() << "no Japanese catalog of the C library (package libc-l10n)";
  }
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::setenv("LANGUAGE", "ja", 1);
  win::SetUpLanguage();
  const std::string reason = std::strerror(ENOENT);
  EXPECT_EQ(reason.find('?'), std::string::npos) << reason;
  EXPECT_NE(reason, "No such file or directory");
}

TEST(Translate, TheEmptyTextIsNotTheCatalogHeader) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::setenv("LANGUAGE", "en", 1);
  win::SetUpLanguage();
  EXPECT_STREQ(win::Tr(""), "");
  EXPECT_EQ(win::Tr(nullptr), nullptr);
}

TEST(Translate, CatalogsAreFoundFromTheProgramFolder) {
  // The test program lies in build/tests: its catalogs in build/share/locale.
  const std::string folder = win::CatalogFolder();
  EXPECT_EQ(folder, std::string(QUENTOR_BUILD_DIR) + "/tests/../share/locale");
  struct stat st {};
  EXPECT_EQ(::stat((folder + "/en/LC_MESSAGES/quentor.mo").c_str(), &st), 0) << folder;
}

TEST(Translate, FormatTakesReorderedArgumentsAndLongTexts) {
  EXPECT_EQ(win::Format("%2$s of %1$s", "lm78-isa-0290", "in0"), "in0 of lm78-isa-0290");
  const std::string longText(5000, 'x');
  EXPECT_EQ(win::Format("[%s]", longText.c_str()), "[" + longText + "]");
  EXPECT_EQ(win::Format("%s", ""), "");
}

}  // namespace
