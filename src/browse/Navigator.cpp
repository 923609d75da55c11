#include "browse/Navigator.h"

#include "shell/ShellFolder.h"
#include "tabs/TabSet.h"
#include "util/PathText.h"

#include <QDir>

namespace {

// Display names the address box and the tab paths use besides paths.
int SpecialFolderOfName(const QString &name)
{
    static const struct
    {
        const char16_t *name;
        int csidl;
    } kNames[] = {
        {u"マイ コンピュータ", csidlDrives}, {u"コンピューター", csidlDrives}, {u"マイ ネットワーク", csidlNetwork},
        {u"ネットワーク", csidlNetwork},     {u"ごみ箱", csidlBitBucket},
    };
    for (const auto &n : kNames)
        if (name == QString::fromUtf16(n.name)) return n.csidl;
    return csidlDesktop;
}

// The name the folder's parent gives it; empty for the desktop.
QString DisplayNameOf(PCItemIDList folder)
{
    PShellFolder parent = ParentFolderOf(folder);
    if (!parent) return QString();
    const TItemIDList last = TItemIDList::Adopt(CopyLastItemID(folder));
    return parent->GetDisplayNameOf(last.Get(), SHGDN_NORMAL);
}

} // namespace

TNavigator::TNavigator(const TTypeIni &settings, TTabSet *tabs, QObject *parent)
    : QObject(parent), FSettings(settings), FTabs(tabs)
{}

TItemIDList TNavigator::FolderOfText(const QString &text)
{
    QString path = text.trimmed();
    if (path.isEmpty()) return {};
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) path = QDir::homePath() + path.mid(1);
    if (path.startsWith(QLatin1Char('/'))) {
        // A path that names no folder is no place to go.
        PItemIDList id = nullptr;
        if (!IsFolderPath(path) || !PathToItemID(QDir::cleanPath(path), id)) return {};
        return TItemIDList::Adopt(id);
    }
    return TItemIDList::Adopt(SpecialFolderItemID(SpecialFolderOfName(path)));
}

QString TNavigator::TabPathOf(PCItemIDList folder, bool *fileSystem)
{
    if (fileSystem) *fileSystem = false;
    if (!folder) return QString();
    QString path = ItemIDToPath(folder);
    if (!path.isEmpty() && ItemIDLevel(folder) > 0) {
        if (fileSystem) *fileSystem = true;
        return path;
    }
    // Folders without a path go by their display name.
    if (const QString name = DisplayNameOf(folder); !name.isEmpty() || ParentFolderOf(folder)) path = name;
    if (path.isEmpty()) path = QStringLiteral("デスクトップ");
    return path;
}

bool TNavigator::IsViewOrigin(TNavOrigin origin)
{
    switch (origin) {
    case TNavOrigin::TreeClick:
    case TNavOrigin::ListActivation:
    case TNavOrigin::BackForward:
    case TNavOrigin::Up:
    case TNavOrigin::SameTab: return true;
    case TNavOrigin::AddressBox:
    case TNavOrigin::Drive:
    case TNavOrigin::TabSwitch:
    case TNavOrigin::OpenTab:
    case TNavOrigin::HandOver:
    case TNavOrigin::Rename: return false;
    }
    return false;
}

bool TNavigator::OpensTab(const QString &path, TNavOrigin origin) const
{
    return FSettings.ChangeOpenTab && IsViewOrigin(origin) && FTabs && FTabs->Count() > 0
           && path != FTabs->ActivePath();
}

bool TNavigator::NavigateText(const QString &text, TNavOrigin origin)
{
    const TItemIDList folder = FolderOfText(text);
    if (!folder) return false;
    Navigate(folder.Get(), origin);
    return true;
}

void TNavigator::Navigate(PCItemIDList folder, TNavOrigin origin)
{
    if (!folder) return;
    if (FFolder && FFolder.SameAs(folder)) {
        // The folder is shown already. A tab opened for it takes its path;
        // anything else has nothing to do (a view telling what it was told).
        if (origin == TNavOrigin::OpenTab || origin == TNavOrigin::HandOver) Commit(FFolder.Get(), origin);
        return;
    }
    // The folder left goes to the back list; a new way forks the forward
    // list off. Back and forward move along the lists themselves, and a
    // renamed folder is no new place.
    if (FFolder && origin != TNavOrigin::BackForward && origin != TNavOrigin::Rename) {
        Append(FBack, CurrentEntry());
        while (FBack.size() > MaxBackForward) FBack.removeFirst();
        FForward.clear();
        Q_EMIT backForwardChanged();
    }
    const TItemIDList copy(folder); // folder may live in a list about to change
    Commit(copy.Get(), origin);
}

void TNavigator::Commit(PCItemIDList folder, TNavOrigin origin)
{
    if (folder != FFolder.Get()) FFolder = TItemIDList(folder);
    FPath = TabPathOf(FFolder.Get(), &FFileSystem);
    const TItemIDList shown = FFolder; // stays valid whatever the receivers do
    Q_EMIT folderChanged(shown.Get(), origin);
    // Every folder shown in a tab goes to the top of the folder history.
    if (FTabs && FTabs->Active() >= 0 && FHistory.Add(FPath, FSettings.HistMax)) Q_EMIT folderHistoryChanged();
}

TNavEntry TNavigator::CurrentEntry() const
{
    TNavEntry entry;
    entry.folder = FFolder;
    entry.path = FPath;
    entry.caption = DisplayNameOf(FFolder.Get());
    if (entry.caption.isEmpty()) entry.caption = FPath;
    return entry;
}

void TNavigator::Append(QList<TNavEntry> &list, TNavEntry entry)
{
    if (!list.isEmpty() && list.last().folder.SameAs(entry.folder.Get())) return;
    list.append(std::move(entry));
}

bool TNavigator::Step(QList<TNavEntry> &from, QList<TNavEntry> &to, int menuPos)
{
    const int count = int(from.size());
    if (menuPos < 0 || menuPos >= count) return false;
    // Menu position k (0 = the most recent) is list position n - k - 1.
    const int index = count - menuPos - 1;
    if (FFolder) Append(to, CurrentEntry());
    while (from.size() > index + 1) to.append(from.takeLast());
    const TNavEntry target = from.takeLast();
    Q_EMIT backForwardChanged();
    Commit(target.folder.Get(), TNavOrigin::BackForward);
    return true;
}

bool TNavigator::Back(int menuPos)
{
    return Step(FBack, FForward, menuPos);
}

bool TNavigator::Forward(int menuPos)
{
    return Step(FForward, FBack, menuPos);
}

void TNavigator::ClearBackForward()
{
    FBack.clear();
    FForward.clear();
    Q_EMIT backForwardChanged();
}

void TNavigator::SetFolderHistory(const QStringList &items)
{
    FHistory.SetItems(items);
    Q_EMIT folderHistoryChanged();
}

void TNavigator::TrimFolderHistory()
{
    if (FHistory.Trim(FSettings.HistMax)) Q_EMIT folderHistoryChanged();
}
