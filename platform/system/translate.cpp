#include "platform/system/translate.h"

#include <libintl.h>

namespace win {

namespace {
constexpr char kTextDomain[] = "quentor";
}

const char* Tr(const char* msgid) {
  // gettext never translates the empty string's catalog header into a text.
  if (msgid == nullptr || *msgid == '\0') return msgid;
  return dgettext(kTextDomain, msgid);
}

}  // namespace win
