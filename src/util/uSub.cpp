/*
 * Implements system helpers on Linux: path and folder splitting, shortcut resolution over symbolic
 * links and .desktop Link files, FILETIME conversion, a recursive lister, text splitting and the
 * running system's description. File names go through EncodeFileName and DecodeFileName straight
 * to POSIX calls, so names that are not valid UTF-8 still reach the file system. IsShortcut and
 * ResolveShortcut both start with lstat and then fall back to ReadDesktopEntry. FolderOfPath and
 * SplitFolderAndName build on those two. No function keeps state between calls.
 */
#include "util/uSub.h"

#include "util/NaturalCompare.h"
#include "util/PathText.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// An empty path fails at once without calling stat. stat follows symbolic links, so in IsDirectory
// a link to a folder counts as that folder.
bool StatPath(const QString &path, struct stat &st)
{
    return !path.isEmpty() && ::stat(EncodeFileName(path).constData(), &st) == 0;
}

bool LstatPath(const QString &path, struct stat &st)
{
    return !path.isEmpty() && ::lstat(EncodeFileName(path).constData(), &st) == 0;
}

bool IsDirectory(const QString &path)
{
    struct stat st;
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

QString RealPath(const QString &path)
{
    if (path.isEmpty()) return QString();
    // With a null buffer, realpath allocates the result, which is why it is released with free
    // after decoding. A missing name anywhere in the chain makes it fail and gives an empty text.
    char *resolved = ::realpath(EncodeFileName(path).constData(), nullptr);
    if (!resolved) return QString();
    const QString result = DecodeFileName(resolved, qsizetype(std::strlen(resolved)));
    std::free(resolved);
    return result;
}

QString ReadLink(const QString &path)
{
    // readlink neither terminates nor reports truncation, so a result that fills the whole buffer
    // is treated as failure, like errors and empty targets.
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(EncodeFileName(path).constData(), buffer.data(), size_t(buffer.size()));
    if (n <= 0 || n >= buffer.size()) return QString();
    return DecodeFileName(buffer.constData(), qsizetype(n));
}

// Up to maxBytes of a file. QFile is not used because it cannot name files
// whose names are not valid UTF-8.
QByteArray ReadFileBytes(const QString &path, qint64 maxBytes)
{
    const int fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return QByteArray();
    QByteArray data;
    char buffer[8192];
    // Reading stops once maxBytes are gathered, at end of file or on an error. An interrupted read
    // is retried.
    while (data.size() < maxBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buffer, qsizetype(n));
    }
    ::close(fd);
    // The last chunk can overshoot maxBytes by up to 8191 bytes, so the result is cut back here.
    return data.left(maxBytes);
}

// A path's folder with the trailing "/" for joining a relative link target.
QString FolderPart(const QString &path)
{
    // For example, "/a/b/link" gives "/a/b/". A name without a slash gives an empty text, so a
    // relative target is then used as it stands.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

// Keys of the [Desktop Entry] group of a .desktop file; empty when the file
// is not one (unreadable, too large, no such group).
struct DesktopEntry
{
    QString type, url, path;
};

// Turns the escapes \s, \n, \t and \r into their characters and any other escaped character into
// itself, so a doubled backslash becomes one. A lone backslash at the very end is kept.
QString UnescapeDesktopValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar e = value[++i];
        switch (e.unicode()) {
        case u's': out += u' '; break;
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        default: out += e; break;
        }
    }
    return out;
}

bool ReadDesktopEntry(const QString &path, DesktopEntry &entry)
{
    // Only the name suffix, in any case, admits a file. The stat check follows links, so a link to
    // a small .desktop file is read through the link.
    if (!path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) return false;
    struct stat st;
    // A link file is a few lines; refuse anything that is not a small regular file.
    if (!StatPath(path, st) || !S_ISREG(st.st_mode) || st.st_size > 256 * 1024) return false;
    const QString text = QString::fromUtf8(ReadFileBytes(path, 256 * 1024));
    bool inGroup = false;
    bool found = false;
    // Keys are taken from every [Desktop Entry] group, and a later value of the same key
    // overwrites an earlier one. Keys in other groups are ignored.
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            inGroup = line == QStringView(u"[Desktop Entry]");
            found = found || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf(u'=');
        // A line without "=" or starting with it has no key and is skipped.
        if (eq <= 0) continue;
        const QStringView key = line.left(eq).trimmed();
        const QString value = UnescapeDesktopValue(line.mid(eq + 1).trimmed().toString());
        if (key == QStringView(u"Type")) entry.type = value;
        else if (key == QStringView(u"URL")) entry.url = value;
        else if (key == QStringView(u"Path")) entry.path = value;
    }
    // True once any [Desktop Entry] header is seen, even if it gave no keys. Unset keys stay
    // empty.
    return found;
}

// A Link entry's URL as a local path: file: URLs of this machine and plain
// absolute paths; anything else (web addresses) has no path.
QString DesktopUrlToPath(const QString &url)
{
    // A value starting with "/" is taken as a path as it stands. Anything else goes to
    // LocalPathOfFileUrl, whose empty answer means there is no local path.
    if (url.startsWith(u'/')) return url;
    const QByteArray path = LocalPathOfFileUrl(EncodeFileName(url));
    return path.isEmpty() ? QString() : DecodeFileName(path);
}

bool IsDesktopLink(const QString &path, DesktopEntry *entry = nullptr)
{
    DesktopEntry e;
    // The entry is copied out only on success, so the caller's DesktopEntry is untouched for files
    // that are not Link entries.
    if (!ReadDesktopEntry(path, e) || e.type != QLatin1String("Link")) return false;
    if (entry) *entry = e;
    return true;
}

void ListInto(const QString &folder, QStringList &out)
{
    struct Entry
    {
        QString name;
        bool directory;
    };
    std::vector<Entry> entries;
    {
        const QByteArray folderBytes = EncodeFileName(folder);
        // The unique_ptr closes the directory on every return. The enclosing block closes it
        // before sorting and recursion, so no directory stays open while subfolders are listed.
        std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folderBytes.constData()), ::closedir);
        if (!dir) return;
        const int fd = ::dirfd(dir.get());
        while (const dirent *d = ::readdir(dir.get())) {
            const char *n = d->d_name;
            // Skips only "." and "..". Other names starting with a dot are listed.
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            bool directory = d->d_type == DT_DIR;
            // When readdir gives no type, fstatat without following links decides. A link to a
            // directory therefore still counts as a file entry and is never descended into.
            if (d->d_type == DT_UNKNOWN) {
                struct stat st;
                directory = ::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            }
            entries.push_back({DecodeFileName(n, qsizetype(std::strlen(n))), directory});
        }
    }
    // Each folder is sorted before recursing, so out receives depth-first order with files and
    // subfolders interleaved by NaturalCompare.
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return NaturalCompare(a.name, b.name) < 0; });
    for (const Entry &e : entries) {
        if (e.directory) ListInto(folder + e.name + u'/', out);
        else out.append(folder + e.name);
    }
}

// Reads at most 64 KiB through QFile. It is called only for the two os-release files, whose fixed
// names are plain ASCII.
QString ReadSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.read(64 * 1024));
}

QString KernelRelease()
{
    struct utsname u;
    if (::uname(&u) != 0) return QString();
    return QString::fromUtf8(u.release);
}

} // namespace

QString IncludeLastBackslash(const QString &path, QChar delimiter)
{
    if (path.isEmpty() || path.back() == delimiter) return path;
    return path + delimiter;
}

QString ExcludeLastBackslash(const QString &path, QChar delimiter)
{
    if (path.size() > 1 && path.back() == delimiter) return path.left(path.size() - 1);
    return path;
}

QString GetWindowsDir()
{
    return QStringLiteral("/");
}

QString GetSystemDir()
{
    return QStringLiteral("/usr/bin");
}

QString GetTempDir()
{
    return IncludeLastBackslash(QDir::tempPath());
}

QString GetQuickLaunchDir()
{
    return IncludeLastBackslash(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
}

QDateTime FileTimeToLocalDateTime(FileTime time)
{
    // Either half being zero counts as no time, so {5, 0} gives an invalid date even though it is
    // a small tick count.
    if (time.dwLowDateTime == 0 || time.dwHighDateTime == 0) return QDateTime();
    const quint64 ticks = (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // A tick count with the top bit set would turn negative as a qint64, so it is rejected.
    if (ticks >> 63) return QDateTime();
    constexpr qint64 epochOffsetMs = 11644473600000LL; // 1601-01-01 to 1970-01-01
    // Ticks are 100 ns, so dividing by 10000 gives milliseconds since 1601. For example, ticks
    // 116444736000000000 give ms 0, the Unix epoch.
    const qint64 ms = qint64(ticks / 10000) - epochOffsetMs;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
}

FileTime DateTimeToFileTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid()) return FileTime{};
    constexpr qint64 epochOffsetMs = 11644473600000LL;
    const qint64 ms = dateTime.toMSecsSinceEpoch() + epochOffsetMs;
    // Times at or before the 1601 origin give the zero FILETIME, which FileTimeToLocalDateTime
    // reads back as no time.
    if (ms <= 0) return FileTime{};
    // Only milliseconds survive, so a round trip through both functions drops any finer precision.
    const quint64 ticks = quint64(ms) * 10000u;
    return FileTime{quint32(ticks & 0xFFFFFFFFu), quint32(ticks >> 32)};
}

bool IsShortcut(const QString &path)
{
    struct stat st;
    if (!LstatPath(path, st)) return false;
    // lstat recognises a symbolic link as such even when its target is missing.
    if (S_ISLNK(st.st_mode)) return true;
    return S_ISREG(st.st_mode) && IsDesktopLink(path);
}

QString ResolveShortcut(const QString &path)
{
    struct stat st;
    if (!LstatPath(path, st)) return QString();
    if (S_ISLNK(st.st_mode)) {
        // realpath resolves the whole chain, including links in parent folders. The chain is
        // walked by hand only when realpath fails.
        const QString real = RealPath(path);
        if (!real.isEmpty()) return real;
        // A dangling chain: follow it by hand to the last name it reaches.
        QString current = path;
        // Each relative target is joined to the folder of the link that names it. For example,
        // /a/l1 pointing to ../b gives /a/../b, which cleanPath turns into /b. After 40 hops that
        // still end on a link, the chain is taken as a loop.
        for (int hop = 0; hop < 40; ++hop) {
            const QString target = ReadLink(current);
            if (target.isEmpty()) return QString();
            current = QDir::cleanPath(target.startsWith(u'/') ? target : FolderPart(current) + target);
            // The first name that is missing or not a link ends the walk and is returned, so a
            // dangling chain yields its missing target.
            if (!LstatPath(current, st) || !S_ISLNK(st.st_mode)) return current;
        }
        return QString(); // a loop
    }
    DesktopEntry entry;
    if (!S_ISREG(st.st_mode) || !IsDesktopLink(path, &entry)) return QString();
    // URL takes precedence over Path. A URL that is not local gives an empty result even when Path
    // is set.
    if (!entry.url.isEmpty()) return DesktopUrlToPath(entry.url);
    return entry.path.startsWith(u'/') ? entry.path : QString();
}

QString FolderOfPath(const QString &path, QChar delimiter)
{
    if (path.isEmpty()) return QString();
    if (IsDirectory(path)) return path;
    // A shortcut whose target is not an existing folder gives an empty result. It does not fall
    // back to the shortcut's own folder.
    if (IsShortcut(path)) {
        const QString target = ResolveShortcut(path);
        return IsDirectory(target) ? target : QString();
    }
    // Without a delimiter, lastIndexOf gives -1, so the folder is empty and so is the result.
    const QString folder = path.left(path.lastIndexOf(delimiter) + 1);
    return !folder.isEmpty() && IsDirectory(folder) ? folder : QString();
}

bool SplitFolderAndName(const QString &path, QString &folder, QString &name, QChar delimiter)
{
    folder.clear();
    name.clear();
    if (path.isEmpty()) return false;
    if (IsDirectory(path)) {
        folder = path;
        return true;
    }
    // For a shortcut, the split is done on the resolved target, so the name is the target's. A
    // failed resolution leaves both parts empty and returns false.
    const QString target = IsShortcut(path) ? ResolveShortcut(path) : path;
    const qsizetype cut = target.lastIndexOf(delimiter) + 1;
    folder = target.left(cut);
    name = target.mid(cut);
    return !folder.isEmpty() && IsDirectory(folder);
}

QString MakeDoubleNullList(const QStringList &paths)
{
    QString out;
    for (const QString &p : paths) {
        out += p;
        // QString holds embedded NULs, so {"a","b"} gives a, NUL, b, NUL, NUL.
        out += QChar(u'\0');
    }
    out += QChar(u'\0');
    return out;
}

void ListFilesRecursive(const QString &folder, QStringList &out)
{
    if (folder.isEmpty()) return;
    ListInto(IncludeLastBackslash(folder), out);
}

QStringList SplitText(const QString &text, const QString &separator)
{
    QStringList pieces;
    if (text.isEmpty()) return pieces;
    if (separator.isEmpty()) {
        pieces.append(text);
        return pieces;
    }
    // For example, ",a,,b," on "," gives "", "a", "", "b". The loop ends when pos reaches the end,
    // so the trailing separator adds no piece.
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype at = text.indexOf(separator, pos);
        if (at < 0) {
            pieces.append(text.mid(pos));
            break;
        }
        pieces.append(text.mid(pos, at - pos));
        pos = at + separator.size();
    }
    return pieces;
}

bool IsNT5OrLater()
{
    return true;
}

int OSVersionNumberFrom(const QString &release)
{
    int numbers[3] = {0, 0, 0};
    int count = 0;
    qsizetype i = 0;
    // Reads up to three dot-separated numbers from the start and stops at the first character that
    // is neither a digit nor a dot. Each number is capped at 9999 while reading, so long digit
    // runs cannot overflow.
    while (count < 3 && i < release.size() && release[i].isDigit()) {
        int value = 0;
        while (i < release.size() && release[i] >= u'0' && release[i] <= u'9') {
            value = std::min(value * 10 + (release[i].unicode() - u'0'), 9999);
            ++i;
        }
        numbers[count++] = value;
        if (i < release.size() && release[i] == u'.') ++i;
        else break;
    }
    if (count == 0) return 0;
    // Major is capped at 2000 and minor at 99 before weighting. For example, "6.1.0-18-amd64"
    // gives 6010000 and "5.15.133" gives 5150133.
    return std::min(numbers[0], 2000) * 1000000 + std::min(numbers[1], 99) * 10000 + numbers[2];
}

int OSVersionNumber()
{
    return OSVersionNumberFrom(KernelRelease());
}

QString OsReleasePrettyName(const QString &osRelease)
{
    for (QStringView line : QStringView(osRelease).split(u'\n')) {
        line = line.trimmed();
        // Only the first PRETTY_NAME line counts, even if later ones follow.
        if (!line.startsWith(QLatin1String("PRETTY_NAME="))) continue;
        QStringView value = line.mid(12);
        QString out;
        // Inside double quotes, a backslash takes the next character literally. Single quotes take
        // everything up to the closing quote, and an unclosed quote runs to the end of the line.
        // An unquoted value is used as it stands.
        if (!value.isEmpty() && (value[0] == u'"' || value[0] == u'\'')) {
            const QChar quote = value[0];
            for (qsizetype i = 1; i < value.size(); ++i) {
                const QChar c = value[i];
                if (c == quote) break;
                if (c == u'\\' && quote == u'"' && i + 1 < value.size()) {
                    out += value[++i];
                    continue;
                }
                out += c;
            }
        } else {
            out = value.toString();
        }
        return out.trimmed();
    }
    return QString();
}

QString GetOSDescription()
{
    // /etc/os-release is preferred. /usr/lib/os-release is read only when the first gives no
    // PRETTY_NAME.
    QString pretty = OsReleasePrettyName(ReadSmallFile(QStringLiteral("/etc/os-release")));
    if (pretty.isEmpty()) pretty = OsReleasePrettyName(ReadSmallFile(QStringLiteral("/usr/lib/os-release")));
    QString text = QStringLiteral("Linux");
    if (!pretty.isEmpty()) text += u' ' + pretty;
    const QString release = KernelRelease();
    if (!release.isEmpty()) text += QStringLiteral(" [") + release + u']';
    return text;
}
