#include "platform/window/qt/dialog_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include <cstdlib>

namespace win::qt {
namespace {

// Names under which the template's face or a close substitute may be
// installed. MS Gothic is fixed-pitch in its Latin half (each half-width
// character half an em wide); IPAGothic and the others listed are drawn the
// same way, so texts keep the widths the layout was made for. The
// proportional variants (MS PGothic, IPAPGothic) are deliberately absent.
const char* const kGothicFallbacks[] = {
    "MS Gothic",        "ＭＳ ゴシック", "IPAGothic",    "IPAゴシック",
    "IPAexGothic",      "TakaoGothic",   "VL Gothic",    "Noto Sans Mono CJK JP",
    "Source Han Code JP",
};

bool Installed(const QString& family) {
  const QStringList families = QFontDatabase::families();
  for (const QString& f : families) {
    if (f.compare(family, Qt::CaseInsensitive) == 0) return true;
  }
  // Fontconfig also answers to a font's localised names, which the family
  // list above does not always carry: ask for the font and see what came.
  QFont probe(family);
  probe.setStyleStrategy(QFont::NoFontMerging);
  return QFontInfo(probe).family().compare(family, Qt::CaseInsensitive) == 0;
}

// Whether family has a glyph of its own for every visible character of texts.
bool Covers(const QString& family, const QString& texts) {
  QFont font(family);
  font.setStyleStrategy(QFont::NoFontMerging);
  const QFontMetrics fm(font);
  for (const uint c : texts.toUcs4()) {
    if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control) continue;
    if (!fm.inFontUcs4(c)) return false;
  }
  return true;
}

// The first installed family of the list that covers texts, or "".
QString FirstCovering(const QStringList& families, const QString& texts) {
  for (const QString& f : families) {
    if (Installed(f) && Covers(f, texts)) return f;
  }
  return QString();
}

// A font of this system that covers texts: the fixed-pitch system font, then
// every fixed-pitch family, then the general system font, then every family.
QString AnyCovering(const QString& texts) {
  const QString fixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
  if (Covers(fixed, texts)) return fixed;
  const QStringList all = QFontDatabase::families();
  for (const QString& f : all) {
    if (QFontDatabase::isFixedPitch(f) && Covers(f, texts)) return f;
  }
  const QString general = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
  if (Covers(general, texts)) return general;
  for (const QString& f : all) {
    if (Covers(f, texts)) return f;
  }
  return QString();
}

}  // namespace

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  const long long half = std::llabs(static_cast<long long>(c)) / 2;
  const bool negative = (p < 0) != (c < 0);
  const long long q = (std::llabs(p) + half) / std::llabs(static_cast<long long>(c));
  return static_cast<int>(negative ? -q : q);
}

QFont ChooseDialogFont(const char* face, int points, int logicalDpi, QString* usedFamily, const QString& texts) {
  QStringList gothics;
  const QString wanted = QString::fromUtf8(face != nullptr ? face : "");
  if (!wanted.isEmpty()) gothics << wanted;
  for (const char* candidate : kGothicFallbacks) gothics << QString::fromUtf8(candidate);
  QString family = FirstCovering(gothics, texts);
  if (family.isEmpty()) family = AnyCovering(texts);
  if (family.isEmpty()) family = FirstCovering(gothics, QString());
  QFont font;
  if (!family.isEmpty()) {
    font.setFamily(family);
  } else {
    // No Japanese gothic at all: a fixed-pitch font keeps the layout's
    // widths; Japanese glyphs then come from whatever fontconfig merges in.
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  }
  font.setPixelSize(MulDiv(points > 0 ? points : 9, logicalDpi > 0 ? logicalDpi : 96, 72));
  font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
  if (usedFamily != nullptr) *usedFamily = QFontInfo(font).family();
  return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics fm(font);
  const int letters =
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  DialogBaseUnits units;
  units.x = (letters / 26 + 1) / 2;
  units.y = fm.height();
  if (units.x <= 0) units.x = 1;
  if (units.y <= 0) units.y = 1;
  return units;
}

QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
  // Position and size are converted separately, as the dialog manager does.
  return QRect(MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(cx, units.x, 4),
               MulDiv(cy, units.y, 8));
}

}  // namespace win::qt
