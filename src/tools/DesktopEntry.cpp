/*
 * Reads desktop-entry files. ParseDesktopEntry collects the keys of the [Desktop Entry] group into
 * a TDesktopEntryInfo. ReadDesktopEntry feeds it the first megabyte of a file, decoded as UTF-8.
 * DesktopExecArguments turns an Exec value into an argument list. The parser keeps Exec raw and
 * unescapes it only when it is split, because Exec's quoting also uses backslashes.
 */
#include "tools/DesktopEntry.h"

#include "util/TextFile.h"

#include <QFile>
#include <QUrl>

namespace {

// Escapes of a string value: \s \n \t \r \\ (Exec keeps other backslashes
// for its own quoting rules).
QString UnescapeValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash as the last character is copied as it stands.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar c = value[i + 1];
            if (c == u's') out += u' ';
            else if (c == u'n') out += u'\n';
            else if (c == u't') out += u'\t';
            else if (c == u'r') out += u'\r';
            else if (c == u'\\') out += u'\\';
            else {
                // For an unknown escape only the backslash is copied, and the next character is
                // handled on the following pass. "a\qb" stays "a\qb", while a doubled backslash
                // becomes one.
                out += value[i];
                continue;
            }
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

} // namespace

TDesktopEntryInfo ParseDesktopEntry(const QString &text)
{
    TDesktopEntryInfo info;
    bool inGroup = false;
    QString nameJa, name;
    for (const QString &raw : SplitLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            // Any other group header ends the group, so its keys are ignored. Valid becomes true
            // once the header has been seen, even when no keys follow.
            inGroup = line == QLatin1String("[Desktop Entry]");
            info.Valid = info.Valid || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf(u'=');
        // Lines with no "=" or with an empty key are skipped. A repeated key overwrites the
        // earlier value.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Type")) info.Type = value;
        else if (key == QLatin1String("Name")) name = UnescapeValue(value);
        else if (key == QLatin1String("Name[ja]") || key == QLatin1String("Name[ja_JP]")) nameJa = UnescapeValue(value);
        else if (key == QLatin1String("Icon")) info.Icon = UnescapeValue(value);
        else if (key == QLatin1String("Exec")) info.Exec = value; // unescaped with its quoting
        else if (key == QLatin1String("Path")) info.Path = UnescapeValue(value);
        else if (key == QLatin1String("URL")) info.Url = UnescapeValue(value);
        else if (key == QLatin1String("Terminal")) info.Terminal = value == QLatin1String("true");
    }
    // Prefers the Japanese name; between Name[ja] and Name[ja_JP], whichever comes last wins.
    info.Name = nameJa.isEmpty() ? name : nameJa;
    return info;
}

TDesktopEntryInfo ReadDesktopEntry(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives a default-constructed result.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return ParseDesktopEntry(QString::fromUtf8(file.read(1 << 20)));
}

QStringList DesktopExecArguments(const QString &exec, const TDesktopEntryInfo &entry, const QString &desktopFile)
{
    // The string-level escapes are removed first, then the quoting is applied.
    const QString value = UnescapeValue(exec);
    // Words first, with their quoting; field codes are expanded afterwards
    // inside each word, so nothing a code expands to can split or join words.
    struct TWord
    {
        QString text;
        QList<bool> literal; // per character: came from quotes or an escape
    };
    QList<TWord> words;
    TWord word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < value.size() && QStringView(u"\"`$\\").contains(value[i + 1])) {
                word.text += value[++i];
                word.literal.append(true);
            } else {
                word.text += c;
                word.literal.append(true);
            }
        } else if (c == u'"') {
            // A quote opens a word even when nothing follows it: "" yields an empty argument,
            // which is kept because onlyCodes starts false.
            quoted = true;
            inWord = true;
        } else if (c == u' ' || c == u'\t') {
            // Runs of spaces or tabs produce no empty words.
            if (inWord) words.append(word);
            word = {};
            inWord = false;
        } else {
            word.text += c;
            word.literal.append(false);
            inWord = true;
        }
    }
    // An unclosed quote rejects the whole Exec value with an empty list.
    if (quoted) return {};
    if (inWord) words.append(word);

    QStringList args;
    for (const TWord &w : std::as_const(words)) {
        QString out;
        bool onlyCodes = !w.text.isEmpty();
        bool iconCode = false;
        for (qsizetype i = 0; i < w.text.size(); ++i) {
            // A literal percent sign, or a percent sign at the end of the word, is copied
            // unchanged.
            if (w.text[i] != u'%' || w.literal[i] || i + 1 >= w.text.size()) {
                out += w.text[i];
                onlyCodes = false;
                continue;
            }
            const QChar code = w.text[++i];
            switch (code.unicode()) {
            case u'%':
                out += u'%';
                onlyCodes = false;
                break;
            case u'c':
                out += entry.Name;
                onlyCodes = false;
                break;
            case u'k':
                out += desktopFile;
                onlyCodes = false;
                break;
            case u'i': iconCode = true; break;
            default: break; // files, URLs and deprecated codes: nothing
            }
        }
        // %i expands only when it is the whole word, into two arguments: "--icon" and the icon. It
        // gives nothing when there is no icon; inside a word, as in "x%i", it simply disappears.
        if (iconCode && w.text == QLatin1String("%i")) {
            if (!entry.Icon.isEmpty()) args << QStringLiteral("--icon") << entry.Icon;
            continue;
        }
        // A word made only of dropped codes disappears. "app %U --flag" gives ["app", "--flag"],
        // while "%c" with an empty Name still gives an empty argument.
        if (onlyCodes && out.isEmpty()) continue;
        args.append(out);
    }
    return args;
}
