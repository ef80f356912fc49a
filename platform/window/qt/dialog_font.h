// Internal to platform/window/qt/: not for code outside this subsystem.
// The dialog font of a template and the dialog base units derived from it.
//
// Windows lays dialogs out in dialog units: one horizontal unit is a quarter
// of the font's average character width, one vertical unit an eighth of its
// height. The average width is that of the 52 Latin letters, rounded as
// GdiGetCharDimensions does ((width of "A".."Z" "a".."z" / 26 + 1) / 2), the
// height is the font's full cell height (ascent + descent, tmHeight). A
// point size becomes pixels as CreateFont's caller computes it:
// MulDiv(points, logical DPI, 72).
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include "platform/window/resources.h"

namespace win::qt {

struct DialogBaseUnits {
  int x = 0;  // pixels per 4 horizontal dialog units
  int y = 0;  // pixels per 8 vertical dialog units
};

// MulDiv: a * b / c rounded half away from zero, as Windows does.
int MulDiv(int a, int b, int c);

// The font a dialog uses, at the template's point size: the template's face
// when this system has it, otherwise the first Japanese gothic (fixed-pitch
// Latin half) that is installed; but only a font that has a glyph for every
// character of texts (the texts the dialog shows, in the user's language).
// Without one, the first installed font that has them all: a fixed-pitch one
// first, then any (a Latin language needs no Japanese font at all). When no
// font has them all, the first gothic installed, else the system's
// fixed-pitch font, with the missing glyphs merged in from other fonts. The
// family actually used is returned in usedFamily.
QFont ChooseDialogFont(const char* face, int points, int logicalDpi, QString* usedFamily = nullptr,
                       const QString& texts = QString());

DialogBaseUnits BaseUnitsOf(const QFont& font);

// MapDialogRect.
QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy);

}  // namespace win::qt
