#pragma once
// The process-wide icon list. Core code knows icons only by name: each entry
// is a freedesktop icon name (a MIME type's icon name, "folder", "computer",
// ...) with a fallback name (the MIME type's generic icon), and its position
// in the list is the "system image index" the items cache. The widget layer
// turns entries into QIcons (QIcon::fromTheme(name, fallback)); an index,
// once given out, always means the same entry.
//
// Threads: every method may be called from any thread.

#include <QByteArray>
#include <QString>

class QMimeType;

class TIconCache
{
public:
    static TIconCache &Instance();

    // Index of the entry, added when new. Empty name gives -1.
    int IndexOf(const QString &iconName, const QString &fallbackName = {});
    // The entry's names; empty for an unknown index.
    QString IconName(int index) const;
    QString FallbackName(int index) const;
    int Count() const;

    // Index of a MIME type's icon.
    int IndexOfMimeType(const QMimeType &type);
    // The fast lookup: by the name's extension only. -1 when the name does
    // not decide the type.
    int FastIndexOfFileName(const QString &name);
    // The content lookup: sniffs the first bytes of a regular file (never
    // opens FIFOs or devices) together with its name. Always gives an index
    // (the generic "unknown" icon at worst).
    int IndexOfFileContent(const QByteArray &path, const QString &name);

    // The MIME type name the fast lookup decides for a name ("" when none).
    static QString MimeNameOfFileName(const QString &name);

private:
    TIconCache() = default;
};

// Icon names of the namespace's fixed items.
namespace IconNames {
inline constexpr char16_t Folder[] = u"folder";
inline constexpr char16_t FolderOpen[] = u"folder-open";
inline constexpr char16_t Home[] = u"user-home";
inline constexpr char16_t Desktop[] = u"user-desktop";
inline constexpr char16_t Computer[] = u"computer";
inline constexpr char16_t Network[] = u"network-workgroup";
inline constexpr char16_t Trash[] = u"user-trash";
inline constexpr char16_t DriveHarddisk[] = u"drive-harddisk";
inline constexpr char16_t DriveRemovable[] = u"drive-removable-media";
inline constexpr char16_t FolderRemote[] = u"folder-remote";
inline constexpr char16_t Unknown[] = u"unknown";
inline constexpr char16_t Executable[] = u"application-x-executable";
} // namespace IconNames
