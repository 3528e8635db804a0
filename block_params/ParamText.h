#pragma once

#include <QString>

// Text rules shared by the block-parameter forms: reading one key of a parameter
// text, the number text of computed values, reading a number typed in an edit,
// and the build date of a library.

// The value of key in a text of key=value pairs closed by ";" (or "|"): the
// characters after "key=" up to the next ";" or "|" or the end. Keys match
// exactly (case and blanks count), so "T" never matches "T0" and "D" never "CD".
// An absent key gives an empty text.
QString ExtractParamValue(const QString &text, const QString &key);

// x != 0 with |x| <= 0.001 or |x| >= 10000 in exponent form with 4 significant
// digits (5e-5 -> "5.000E-5", 25000 -> "2.500E+4"); any other value in its
// shortest plain form of up to 7 significant digits (0.35 -> "0.35", 1 -> "1").
// "." whatever the locale.
QString FormatParamNumber(double x);

// The number typed in an edit: blanks trimmed, "," read as "."; false unless the
// whole text is a finite number.
bool ReadParamNumber(const QString &text, double &value);

// "DD-MMM-YYYY" from a compiler date "Mmm dd yyyy" (the __DATE__ form).
QString BuildDateText(const char *compilerDate);
