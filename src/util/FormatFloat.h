#pragma once
// Number formatting by a picture such as `#,##0.00"MB"`: "0" a digit that
// is always shown, "#" a digit shown when significant, "," thousands
// separators in the integer part, "." the decimal point, text in double or
// single quotes copied as it is. The value is rounded half away from zero to
// the number of decimals of the picture. Separators are "," and "." whatever
// the locale, as the program's status texts are written.

#include <QString>

QString FormatFloat(const QString &picture, double value);
