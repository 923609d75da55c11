#pragma once
// In-memory INI file. The whole file is read at construction, changed in
// memory and written back whole by UpdateFile, so every writer keeps the
// sections and keys it does not touch, in their file order. Section and key
// names compare without regard to case; lines that are not key lines
// (comments, stray text) are kept as they are.
//
// Values: booleans are written "1"/"0" and read as integers (anything but 0
// is true); integers are decimal, or hexadecimal after "$" or "0x"; a value
// that is not a valid integer reads as the default.
//
// Not thread-safe; one owner at a time.

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class TMemIniFile
{
public:
    // Reads the file when it exists. A missing or unreadable file gives an
    // empty INI file whose UpdateFile creates it.
    explicit TMemIniFile(const QString &fileName);
    TMemIniFile() = default;

    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const; // the keys, in file order
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    void Clear();

    // The file's text, and parsing a text in its place.
    QString Text() const;
    void SetText(const QString &text);

    // Writes the whole file (UTF-16 LE with BOM, CR LF) atomically.
    // False when it cannot be written.
    bool UpdateFile() const;

    // Integer parsing rule shared with other readers of option values.
    static bool ParseInteger(const QString &text, int *value);

private:
    struct Line
    {
        QString key;   // empty for a line that is not a key line
        QString value; // the value, or the whole raw line
        bool isKey = false;
    };
    // Sections and keys are found through indexes by case-folded name (the
    // first of equal names wins), so reading a file is linear in its size;
    // the vectors keep the file order for writing.
    struct Section
    {
        QString name;
        std::vector<Line> lines;
        QHash<QString, size_t> keyIndex;
        void AddLine(Line line);
        void Reindex();
    };

    const Section *FindSection(const QString &name) const;
    Section *FindSection(const QString &name);
    Section *AddSection(const QString &name);
    void ReindexSections();
    static const Line *FindKey(const Section &section, const QString &key);

    QString m_fileName;
    std::vector<QString> m_preamble; // lines before the first section
    std::vector<Section> m_sections;
    QHash<QString, size_t> m_sectionIndex;
};
