/*
 * Keeps an INI file in memory as preamble lines plus an ordered vector of sections, each holding
 * an ordered vector of lines, and regenerates the text from them. Lookups go through hashes from
 * case-folded names to vector positions, first FindSection and then FindKey. Because those hashes
 * hold positions, every removal from a vector must be followed by a reindex. A Section pointer is
 * good only until m_sections next changes, since push_back may reallocate it.
 */
#include "util/IniFile.h"

#include "util/TextFile.h"

namespace {

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString NameKey(const QString &name)
{
    return name.toCaseFolded();
}

// Of equal names the first one counts, as a reader scanning in order finds.
void IndexFirst(QHash<QString, size_t> &index, const QString &name, size_t position)
{
    const QString key = NameKey(name);
    // With two "Width=" lines in one section, the index points at the first, so reads and
    // WriteString see only that one.
    if (!index.contains(key)) index.insert(key, position);
}

} // namespace

void TMemIniFile::Section::AddLine(Line line)
{
    if (line.isKey) IndexFirst(keyIndex, line.key, lines.size());
    lines.push_back(std::move(line));
}

void TMemIniFile::Section::Reindex()
{
    // Needed after lines are erased, since the stored positions of the later lines shift.
    keyIndex.clear();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isKey) IndexFirst(keyIndex, lines[i].key, i);
}

TMemIniFile::TMemIniFile(const QString &fileName) : m_fileName(fileName)
{
    QString text;
    if (ReadTextFile(fileName, &text)) SetText(text);
}

void TMemIniFile::SetText(const QString &text)
{
    Clear();
    Section *current = nullptr;
    for (const QString &raw : SplitLines(text)) {
        const QString trimmed = raw.trimmed();
        // A header "[ Main ]" gives the name "Main"; "[]" gives a section with an empty name.
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']') && trimmed.size() >= 2) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            current = FindSection(name);
            // A repeated header reopens the earlier section, so its lines join that section and
            // Text writes the name once.
            if (!current) current = AddSection(name);
            continue;
        }
        if (!current) {
            // Non-blank lines before any header go to the preamble; blank ones are dropped.
            if (!trimmed.isEmpty()) m_preamble.push_back(raw);
            continue;
        }
        // Blank lines inside sections are not kept; Text puts one blank line after each section
        // instead.
        if (trimmed.isEmpty()) continue;
        const qsizetype eq = raw.indexOf(u'=');
        // Only an '=' after at least one non-blank character makes a key line, and never on a line
        // starting with ';'. The value is not trimmed: "a = b" gives key "a" and value " b", while
        // "=x" and ";a=b" stay raw lines, written back as they are.
        if (eq > 0 && !trimmed.startsWith(u';') && !raw.left(eq).trimmed().isEmpty()) {
            current->AddLine(Line{raw.left(eq).trimmed(), raw.mid(eq + 1), true});
        } else {
            current->AddLine(Line{QString(), raw, false});
        }
    }
}

QString TMemIniFile::Text() const
{
    QString out;
    for (const QString &line : m_preamble) {
        out += line;
        out += QLatin1StringView("\r\n");
    }
    for (const Section &s : m_sections) {
        out += u'[';
        out += s.name;
        out += QLatin1StringView("]\r\n");
        for (const Line &line : s.lines) {
            if (line.isKey) {
                out += line.key;
                out += u'=';
            }
            out += line.value;
            out += QLatin1StringView("\r\n");
        }
        out += QLatin1StringView("\r\n");
    }
    return out;
}

void TMemIniFile::Clear()
{
    m_preamble.clear();
    m_sections.clear();
    m_sectionIndex.clear();
}

const TMemIniFile::Section *TMemIniFile::FindSection(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(NameKey(name));
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[*it];
}

TMemIniFile::Section *TMemIniFile::AddSection(const QString &name)
{
    m_sectionIndex.insert(NameKey(name), m_sections.size());
    m_sections.push_back(Section{name, {}, {}});
    return &m_sections.back();
}

void TMemIniFile::ReindexSections()
{
    m_sectionIndex.clear();
    for (size_t i = 0; i < m_sections.size(); ++i) IndexFirst(m_sectionIndex, m_sections[i].name, i);
}

TMemIniFile::Section *TMemIniFile::FindSection(const QString &name)
{
    return const_cast<Section *>(std::as_const(*this).FindSection(name));
}

const TMemIniFile::Line *TMemIniFile::FindKey(const Section &section, const QString &key)
{
    const auto it = section.keyIndex.constFind(NameKey(key));
    return it == section.keyIndex.cend() ? nullptr : &section.lines[*it];
}

QString TMemIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = FindSection(section);
    const Line *line = s ? FindKey(*s, key) : nullptr;
    return line ? line->value : def;
}

bool TMemIniFile::ParseInteger(const QString &text, int *value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    qint64 v = 0;
    qsizetype pos = 0;
    bool negative = false;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        pos = 1;
    }
    const QStringView rest = QStringView(t).mid(pos);
    // The sign is read first, so "-$10" gives -16; "0X" counts as well.
    if (rest.startsWith(u'$') || rest.startsWith(QLatin1StringView("0x"), Qt::CaseInsensitive)) {
        const QStringView digits = rest.mid(rest.startsWith(u'$') ? 1 : 2);
        if (digits.isEmpty() || digits.size() > 8) return false;
        const quint32 u = digits.toUInt(&ok, 16);
        if (!ok) return false;
        // "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives 1.
        v = static_cast<qint32>(u); // eight hex digits wrap like a 32-bit value
    } else {
        if (rest.isEmpty() || !rest[0].isDigit()) return false;
        v = rest.toLongLong(&ok, 10);
        // 2147483648 passes here only so that "-2147483648" can become INT_MIN; without a minus
        // sign, the range check below refuses it.
        if (!ok || v > 2147483648LL) return false;
    }
    if (negative) v = -v;
    // Every failure returns before *value is written, so the caller's value stays as it was.
    if (v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

int TMemIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const Section *s = FindSection(section);
    const Line *line = s ? FindKey(*s, key) : nullptr;
    int v;
    return line && ParseInteger(line->value, &v) ? v : def;
}

bool TMemIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    // Any non-zero integer, such as "2", is true; text that does not parse gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    Section *s = FindSection(section);
    if (!s) s = AddSection(section);
    // A value keeps to one line: a line break would start a new key.
    QString v = value;
    // "a\r\nb" is stored as "a  b".
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    // Only the first line of a duplicated key changes; a new key is appended at the end of its
    // section.
    if (Line *line = const_cast<Line *>(FindKey(*s, key))) {
        line->value = v;
        return;
    }
    s->AddLine(Line{key, v, true});
}

void TMemIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TMemIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString &section, const QString &key) const
{
    const Section *s = FindSection(section);
    return s && FindKey(*s, key);
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const Section &s : m_sections) names.append(s.name);
    return names;
}

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    if (const Section *s = FindSection(section))
        for (const Line &line : s->lines)
            if (line.isKey) keys.append(line.key);
    return keys;
}

void TMemIniFile::EraseSection(const QString &section)
{
    // Removes every section with that name, not only the indexed one; later positions shift, so
    // the index is rebuilt.
    std::erase_if(m_sections, [&](const Section &s) { return SameName(s.name, section); });
    ReindexSections();
}

void TMemIniFile::DeleteKey(const QString &section, const QString &key)
{
    if (Section *s = FindSection(section)) {
        // Removes every key line with that name; comment and raw lines stay.
        std::erase_if(s->lines, [&](const Line &l) { return l.isKey && SameName(l.key, key); });
        s->Reindex();
    }
}

bool TMemIniFile::UpdateFile() const
{
    // An object built without a file name, and given none by SetFileName, has nowhere to write.
    if (m_fileName.isEmpty()) return false;
    return WriteTextFile(m_fileName, Text());
}
