#include "util/FormatFloat.h"

#include <cmath>

QString FormatFloat(const QString &picture, double value)
{
    QString prefix, suffix, digits;
    // The first quoted or plain text before the number part is the prefix,
    // everything after it the suffix.
    bool inNumber = false, afterNumber = false;
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else (afterNumber || inNumber ? suffix : prefix) += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            continue;
        }
        if (!afterNumber && (c == u'#' || c == u'0' || c == u',' || c == u'.')) {
            inNumber = true;
            digits += c;
        } else {
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            (afterNumber ? suffix : prefix) += c;
        }
    }
    const int point = int(digits.indexOf(u'.'));
    const QString intPart = point < 0 ? digits : digits.left(point);
    const QString decPart = point < 0 ? QString() : digits.mid(point + 1);
    const bool thousands = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    const int maxDec = int(decPart.count(u'0') + decPart.count(u'#'));
    const int minDec = int(decPart.lastIndexOf(u'0') + 1);

    const bool negative = value < 0;
    const double scale = std::pow(10.0, maxDec);
    // Half away from zero, on a value nudged past binary representation
    // error (0.285 is stored a hair below).
    const double scaled = std::round(std::fabs(value) * scale * (1.0 + 1e-12));
    QString text = QString::number(scaled, 'f', 0);
    while (text.size() <= maxDec) text.prepend(u'0');
    QString whole = text.left(text.size() - maxDec);
    QString frac = text.right(maxDec);
    while (frac.size() > minDec && frac.endsWith(u'0')) frac.chop(1);
    // Leading zeros of the integer part only as many as the picture asks.
    while (whole.size() > minInt && whole.startsWith(u'0')) whole.remove(0, 1);
    while (whole.size() < minInt) whole.prepend(u'0');
    if (thousands)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, u',');
    QString number = whole;
    if (!frac.isEmpty()) number += u'.' + frac;
    if (negative && scaled != 0) number.prepend(u'-');
    return prefix + number + suffix;
}
