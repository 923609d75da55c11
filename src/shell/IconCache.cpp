/*
 * Keeps an append-only list of icon name pairs and a hash from a combined key to each pair's
 * position, so an index once handed out keeps naming the same pair. Lookups take a shared lock,
 * and only additions take the exclusive one. The MIME helpers turn a file name, or a regular
 * file's first bytes together with its name, into such an index.
 */
#include "shell/IconCache.h"

#include <QHash>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>

#include <mutex>
#include <shared_mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TEntry
{
    QString name;
    QString fallback;
};

std::shared_mutex g_lock;
QList<TEntry> g_entries;     // guarded by g_lock
QHash<QString, int> g_index; // key name + '\n' + fallback; guarded by g_lock

// An empty fallback keys on the bare name, so IndexOf("x") and IndexOf("x", "") share one entry;
// otherwise "a" with fallback "b" keys as "a\nb".
QString KeyOf(const QString &name, const QString &fallback)
{
    return fallback.isEmpty() ? name : name + u'\n' + fallback;
}

} // namespace

TIconCache &TIconCache::Instance()
{
    static TIconCache cache;
    return cache;
}

int TIconCache::IndexOf(const QString &iconName, const QString &fallbackName)
{
    if (iconName.isEmpty()) return -1;
    const QString key = KeyOf(iconName, fallbackName);
    {
        std::shared_lock lock(g_lock);
        const auto it = g_index.constFind(key);
        if (it != g_index.constEnd()) return *it;
    }
    // Another thread may add the key between dropping the shared lock and taking this one, so the
    // lookup is repeated before appending.
    std::unique_lock lock(g_lock);
    const auto it = g_index.constFind(key);
    if (it != g_index.constEnd()) return *it;
    const int index = int(g_entries.size());
    g_entries.append({iconName, fallbackName});
    g_index.insert(key, index);
    return index;
}

QString TIconCache::IconName(int index) const
{
    std::shared_lock lock(g_lock);
    return index >= 0 && index < g_entries.size() ? g_entries[index].name : QString();
}

QString TIconCache::FallbackName(int index) const
{
    std::shared_lock lock(g_lock);
    return index >= 0 && index < g_entries.size() ? g_entries[index].fallback : QString();
}

int TIconCache::Count() const
{
    std::shared_lock lock(g_lock);
    return int(g_entries.size());
}

int TIconCache::IndexOfMimeType(const QMimeType &type)
{
    if (!type.isValid()) return IndexOf(QString::fromUtf16(IconNames::Unknown));
    return IndexOf(type.iconName(), type.genericIconName());
}

QString TIconCache::MimeNameOfFileName(const QString &name)
{
    // The database is built once and shared, while the other lookups build their own database on
    // each call.
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return {};
    return type.name();
}

int TIconCache::FastIndexOfFileName(const QString &name)
{
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault()) return -1;
    return IndexOfMimeType(type);
}

int TIconCache::IndexOfFileContent(const QByteArray &path, const QString &name)
{
    QMimeDatabase db;
    // Only a regular file is opened, also behind a link: opening a FIFO
    // releases a writer waiting for a reader, opening a device may act on
    // it. The type is checked before the open, and on the open file that it
    // is still the same one (O_NONBLOCK in case it was swapped meanwhile).
    struct stat before
    {};
    // stat follows links, so a link to a regular file is sniffed; anything else is typed by its
    // extension alone.
    if (::stat(path.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return IndexOfMimeType(db.mimeTypeForFile(name, QMimeDatabase::MatchExtension));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return IndexOfMimeType(db.mimeTypeForFile(name, QMimeDatabase::MatchExtension));
    struct stat st
    {};
    QByteArray head;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == before.st_ino && st.st_dev == before.st_dev) {
        head.resize(4096);
        ssize_t n;
        do {
            n = ::read(fd, head.data(), size_t(head.size()));
        } while (n < 0 && errno == EINTR);
        // A single read of at most 4096 bytes is made; an error or end of file leaves the head
        // empty.
        head.resize(n > 0 ? n : 0);
    }
    ::close(fd);
    // st starts zeroed, so a failed fstat counts as not regular and falls back to the extension.
    if (S_ISREG(st.st_mode)) {
        QMimeType type = db.mimeTypeForFileNameAndData(name, head);
        // Content that decides no type but carries any execute bit gets the executable icon.
        if (type.isDefault() && (st.st_mode & 0111)) return IndexOf(QString::fromUtf16(IconNames::Executable));
        return IndexOfMimeType(type);
    }
    return IndexOfMimeType(db.mimeTypeForFile(name, QMimeDatabase::MatchExtension));
}
