#include "platform/system/translate.h"

#include <libintl.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>

#include "platform/system/program_folder.h"

namespace win {

namespace {
constexpr char kTextDomain[] = "quentor";

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

std::string CatalogFolder() {
  const std::string beside = ProgramFolder() + "/" + QUENTOR_LOCALEDIR_FROM_BINDIR;
  return IsFolder(beside) ? beside : std::string(QUENTOR_INSTALL_LOCALEDIR);
}

void SetUpLanguage() {
  // A locale that is not generated on this machine leaves LC_MESSAGES at
  // "C": gettext then translates nothing, and the source texts show.
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(kTextDomain, CatalogFolder().c_str());
  // The catalogs are UTF-8 and so is every text the programs write, whatever
  // character set LC_CTYPE (left at "C") would suggest.
  bind_textdomain_codeset(kTextDomain, "UTF-8");
  // The C library's own texts (strerror) come from its catalog the same way;
  // converted to LC_CTYPE's "C" they would be question marks.
  bind_textdomain_codeset("libc", "UTF-8");
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (n > 0) {
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return text;
}

const char* Tr(const char* msgid) {
  // gettext never translates the empty string's catalog header into a text.
  if (msgid == nullptr || *msgid == '\0') return msgid;
  return dgettext(kTextDomain, msgid);
}

}  // namespace win
