#pragma once
// Owning record lists: the favorites (TRecordList of TRecListItem, stored in
// "Favorite2.ini") and the tab colours (TRecordListX, see RecordListX.h).
// Each record lives on the heap and keeps its address while others are
// inserted or deleted, so a tree node may point at its record. Not
// thread-safe: the user-interface thread owns these lists.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

// Owning list of records of type T. Positions are 0-based; a position
// outside the list is a caller error (checked by an assertion).
template <typename T> class TRecordListBase
{
public:
    TRecordListBase() = default;
    TRecordListBase(const TRecordListBase &other) { *this = other; }
    TRecordListBase &operator=(const TRecordListBase &other)
    {
        if (this != &other) {
            std::vector<std::unique_ptr<T>> copy;
            copy.reserve(other.m_items.size());
            for (const auto &item : other.m_items) copy.push_back(item ? std::make_unique<T>(*item) : nullptr);
            m_items = std::move(copy);
        }
        return *this;
    }
    TRecordListBase(TRecordListBase &&) noexcept = default;
    TRecordListBase &operator=(TRecordListBase &&) noexcept = default;
    virtual ~TRecordListBase() = default;

    int GetCount() const { return int(m_items.size()); }

    // The record at the position, to read or change in place; an empty slot
    // gets an empty record first.
    T &GetItem(int index)
    {
        Q_ASSERT(index >= 0 && index < GetCount());
        auto &slot = m_items[size_t(index)];
        if (!slot) slot = std::make_unique<T>();
        return *slot;
    }
    const T &GetItem(int index) const { return const_cast<TRecordListBase *>(this)->GetItem(index); }

    // Stores a copy at the end; returns its position.
    int Add(const T &record)
    {
        m_items.push_back(std::make_unique<T>(record));
        return GetCount() - 1;
    }
    // Stores a copy at the position (0 to GetCount()), shifting later ones.
    void Insert(int index, const T &record)
    {
        Q_ASSERT(index >= 0 && index <= GetCount());
        m_items.insert(m_items.begin() + index, std::make_unique<T>(record));
    }
    void Delete(int index)
    {
        Q_ASSERT(index >= 0 && index < GetCount());
        m_items.erase(m_items.begin() + index);
    }
    virtual void Clear() { m_items.clear(); }

    // Swaps two records (the options dialog's up and down buttons).
    void Exchange(int a, int b)
    {
        Q_ASSERT(a >= 0 && a < GetCount() && b >= 0 && b < GetCount());
        std::swap(m_items[size_t(a)], m_items[size_t(b)]);
    }
    // Moves the record at `from` so that it ends up at position `to`.
    void Move(int from, int to)
    {
        Q_ASSERT(from >= 0 && from < GetCount() && to >= 0 && to < GetCount());
        auto item = std::move(m_items[size_t(from)]);
        m_items.erase(m_items.begin() + from);
        m_items.insert(m_items.begin() + to, std::move(item));
    }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

// One node of the favorites tree.
struct TRecListItem
{
    qint32 iLevel = 0; // depth, 0 for the top level
    QString sTitle;
    QString sPath;          // empty for a group (a node that only holds children)
    QString sMenuName;      // set when the favorites menu is built; never stored
    qint32 intShortCut = 0; // shortcut of that menu item; never stored
};

class TRecordList : public TRecordListBase<TRecListItem>
{};

// Title of the placeholder record at position 0 of every favorites list.
QString FavoritePlaceholderTitle();
// Empties the list and puts the placeholder at position 0.
void ResetFavoriteList(TRecordList &list);

// The lines of "Favorite2.ini" for the records from position 1 on: the
// level as leading tabs, the title, and "|" + path for a favorite.
QStringList FormatFavoriteLines(const TRecordList &list);
// Appends the records of the lines. The level follows the leading tabs but
// never goes deeper than one below the line before (deeper lines go to the
// top level); a line without "|" is a group. The title runs up to the last
// "|" that starts an absolute path ("|/"), or the last "|" when none does,
// so titles and Linux paths may both hold "|".
void ParseFavoriteLines(const QStringList &lines, TRecordList &list);

// Reads the file and appends its records (after the placeholder the caller
// put there). False, with the list unchanged, when the file is missing or
// unreadable: the caller then creates the default favorites.
bool ReadFavoriteFile(const QString &path, TRecordList &list);
// Writes the records from position 1 on (UTF-16 LE with BOM, CR LF, atomic).
bool WriteFavoriteFile(const QString &path, const TRecordList &list);
