/*
 * Splits tool command lines into a program and argument words, fills the "%1" and "%2"
 * placeholders, and parses the lines of the tool and user-menu files. ToolStarts drives the path:
 * SplitToolCommandLine picks the program and splits the parameters with SplitCommandWords. Each
 * parameter word then goes through ReplaceToolPlaceholders, once per selected entry or once with
 * no entry.
 */
#include "tools/ToolCommand.h"

namespace {

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The program text of the ".exe" rule without its double quotes.
QString Unquoted(QString text)
{
    text = text.trimmed();
    text.remove(u'"');
    return text;
}

} // namespace

QStringList SplitCommandWords(const QString &text)
{
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (QChar c : text) {
        // A quote toggles quoting and also marks a word as started, so "" gives an empty word.
        // Quotes inside a word join it with its neighbours: a"b c"d gives the one word ab cd.
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (IsBlank(c) && !quoted) {
            if (inWord) words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // A quote left open at the end keeps everything after it, blanks included, in the last word.
    if (inWord) words.append(word);
    return words;
}

void SplitToolCommandLine(const QString &commandLine, QString &program, QStringList &params)
{
    program.clear();
    params.clear();
    // This is a case-sensitive search for the first ".exe" anywhere in the line, even in the
    // middle of a longer word.
    const qsizetype exe = commandLine.indexOf(QLatin1String(".exe"));
    if (exe < 0) {
        params = SplitCommandWords(commandLine);
        if (!params.isEmpty()) program = params.takeFirst();
        return;
    }
    qsizetype end = exe + 4;
    qsizetype rest = end;
    // For "C:/x.exe" -a, exe is 5 and end 9 points at the closing quote. End becomes 10 to keep
    // the quote for Unquoted, and rest becomes 11 to skip the blank, so the program is C:/x.exe
    // and the parameters are ["-a"].
    if (end < commandLine.size() && commandLine[end] == u'"') {
        ++end;
        rest = end + 1; // the quote and the character after it
    }
    program = Unquoted(commandLine.left(end));
    params = SplitCommandWords(commandLine.mid(rest));
}

QString ReplaceToolPlaceholders(const QString &word, const QString &item, const QString &folder)
{
    QString out;
    out.reserve(word.size());
    for (qsizetype i = 0; i < word.size(); ++i) {
        // A "%" not followed by 1 or 2 is copied as it is. Skipping the digit after a match means
        // a substituted path is never scanned again.
        if (word[i] == u'%' && i + 1 < word.size() && (word[i + 1] == u'1' || word[i + 1] == u'2')) {
            out += word[i + 1] == u'1' ? item : folder;
            ++i;
        } else {
            out += word[i];
        }
    }
    return out;
}

QList<TToolStart> ToolStarts(const QString &commandLine, const QStringList &selected, const QString &folder)
{
    QString program;
    QStringList params;
    SplitToolCommandLine(commandLine, program, params);
    if (program.isEmpty()) return {};
    bool perItem = false;
    for (const QString &p : std::as_const(params)) perItem = perItem || p.contains(QLatin1String("%1"));
    // Per-entry starts need both a "%1" in some parameter and a non-empty selection; otherwise
    // "%1" becomes empty in a single start.
    perItem = perItem && !selected.isEmpty();

    auto startFor = [&](const QString &item) {
        TToolStart start{program, {}};
        for (const QString &p : std::as_const(params)) {
            const QString arg = ReplaceToolPlaceholders(p, item, folder);
            // "%1" alone with nothing selected is no argument at all.
            const bool onlyPlaceholders = !p.isEmpty() && ReplaceToolPlaceholders(p, QString(), QString()).isEmpty();
            if (arg.isEmpty() && onlyPlaceholders) continue;
            start.Args.append(arg);
        }
        return start;
    };
    QList<TToolStart> starts;
    if (perItem) {
        for (const QString &item : selected) starts.append(startFor(item));
    } else {
        starts.append(startFor(QString()));
    }
    return starts;
}

namespace {

// The text before the first "|" and the rest; false when there is no "|".
bool SplitAtBar(const QString &line, QString &head, QString &tail)
{
    const qsizetype bar = line.indexOf(u'|');
    if (bar < 0) return false;
    head = line.left(bar);
    tail = line.mid(bar + 1);
    return true;
}

} // namespace

TToolLine ParseToolLine(const QString &line)
{
    TToolLine out;
    // The line is split at the first "|", so further bars stay in the command line. For user-menu
    // lines the command comes before the bar.
    out.Separator = !SplitAtBar(line, out.Caption, out.CommandLine);
    return out;
}

TUserMenuLine ParseUserMenuLine(const QString &line)
{
    TUserMenuLine out;
    out.Separator = !SplitAtBar(line, out.Command, out.Caption);
    return out;
}

QString UserMenuFileName(int number)
{
    return QStringLiteral("mnuHdnMenu%1.ini").arg(number);
}
