// printf-style formatting and C-style reading of the display texts, without
// the process locale: a Qt program runs under the user's locale, and a decimal
// comma would change the texts, the history line and the wire records.
#pragma once

#include <string>

// "%W.Pf": fixed notation with P decimals, padded with blanks to width W.
std::string FormatFixed(double value, int precision, int width = 2);
// "%d".
std::string FormatInt(long value);

// atof: leading white space, an optional sign and the longest decimal number;
// 0 when the text does not begin with a number ("<52.5", "*").
double TextToDouble(const std::string& text);
// atoi: the leading whole number ("60.0" gives 60, "-5.5" gives -5); 0 when
// there is none. Values beyond the range of long are clamped.
long TextToLong(const std::string& text);
