/*
 * Builds batch-rename names in a fixed order. The numbered series replaces the name first, then
 * the extension is replaced, then the ASCII case is changed. Because of that order, the case
 * change also reaches the fixed texts and the new extension.
 */
#include "filetools/RenameRule.h"

QString FileExtOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString ChangeFileExt(const QString &name, const QString &ext)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)) + ext;
}

static QString AsciiCase(const QString &text, char16_t from, char16_t to)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // Only the 26 letters starting at `from` move, so accented and full-width letters stay as
        // they are.
        if (u >= from && u <= from + 25) c = QChar(char16_t(u - from + to));
    }
    return out;
}

QString AsciiUpper(const QString &text)
{
    return AsciiCase(text, u'a', u'A');
}

QString AsciiLower(const QString &text)
{
    return AsciiCase(text, u'A', u'a');
}

QString NumberText(qint64 n, int digits)
{
    // The sign goes before the padding, so -7 with 3 digits gives "-007".
    const QString plain = QString::number(n < 0 ? -n : n).rightJustified(digits, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + plain : plain;
}

QString BuildNewName(const TRenameOptions &options, const QString &oldName, qint64 index)
{
    QString name = oldName;
    if (options.numbered) {
        // With before "img", 3 digits, start 1 and index 4, "x.jpg" becomes "img005.jpg". With the
        // old name appended, it becomes "img005x.jpg".
        name = options.before + NumberText(options.start + index, options.digits) + options.after
               + (options.appendOldName ? oldName : FileExtOf(oldName));
    }
    if (options.changeExt) {
        QString ext = options.ext;
        // "jpg" and ".jpg" both end up as ".jpg", and an empty ext removes the extension.
        if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.'))) ext.prepend(QLatin1Char('.'));
        name = ChangeFileExt(name, ext);
    }
    if (options.letterCase == rcUpper) name = AsciiUpper(name);
    else if (options.letterCase == rcLower) name = AsciiLower(name);
    return name;
}
