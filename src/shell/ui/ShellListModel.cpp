/*
 * Answers the list views' questions about cells straight from the TShellFileList items of the
 * owning TShellListViewEx, holding only a row count, a column count, a cache of trash deletion
 * dates and a flag. The first model made starts a process-wide type-name preload on the thread
 * pool; a model made before it finished starts a second task that waits for it and then posts a
 * full repaint, done only if some cell was answered without its type. Icons come from a table
 * indexed by TIconCache icon indices and filled on first use.
 */
#include "shell/ui/ShellListModel.h"

#include "shell/IconCache.h"
#include "shell/OwnerLink.h"
#include "shell/ShellFileList.h"
#include "shell/ShellNamespace.h"
#include "shell/ui/ShellListViewEx.h"
#include "util/PathText.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QStyle>
#include <QThreadPool>

#include <atomic>
#include <mutex>

namespace {

// Written once by a pool thread after the preload and read by the user-interface thread; release
// and acquire make the preloaded names visible to any reader that sees true.
std::atomic_bool g_typesReady{false};

// Icons of the icon cache's entries, made once per entry.
QList<QIcon> &IconTable()
{
    // Grows to the highest index asked for and is never shrunk; an entry is built the first time
    // it is found null.
    static QList<QIcon> table;
    return table;
}

// A null item is not a trash item.
bool IsTrashItem(TShellFileItem *item)
{
    return item && ElementKind(item->PartItemID()) == ikTrashItem;
}

} // namespace

TShellListModel::TShellListModel(TShellListViewEx *view) : QAbstractTableModel(view), FView(view)
{
    // The MIME database can take a while to load (a cold disk cache); until
    // it is in, type texts stay empty and icons generic, and a view that
    // showed rows so is repainted when it arrives.
    static std::once_flag once;
    // call_once makes only the first model of the process start the preload.
    std::call_once(once, [] {
        QThreadPool::globalInstance()->start([] {
            TShellFolder::PreloadTypeNames();
            g_typesReady.store(true, std::memory_order_release);
        });
    });
    if (!TypesReady()) {
        QPointer<TShellListModel> self(this);
        // The QPointer lets the posted step find out whether this model was destroyed while the
        // task ran.
        QThreadPool::globalInstance()->start([self] {
            TShellFolder::PreloadTypeNames(); // waits for the first one
            g_typesReady.store(true, std::memory_order_release); // before the repaint asks
            ApplicationLink()->Post([self](QObject *) {
                // Nothing happens when no cell was shown without its type; the flag is cleared
                // before the repaint.
                if (!self || !self->FShownWithoutTypes) return;
                self->FShownWithoutTypes = false;
                self->AllChanged();
            });
        });
    }
}

bool TShellListModel::TypesReady()
{
    return g_typesReady.load(std::memory_order_acquire);
}

QIcon TShellListModel::IconOf(int index)
{
    QList<QIcon> &table = IconTable();
    // A negative index gives a null icon without touching the table.
    if (index < 0) return {};
    if (index >= table.size()) table.resize(index + 1);
    QIcon &icon = table[index];
    if (icon.isNull()) {
        TIconCache &cache = TIconCache::Instance();
        // Theme icon by name, the fallback name as second choice, then the style's folder or file
        // icon when the theme has neither.
        icon = QIcon::fromTheme(cache.IconName(index), QIcon::fromTheme(cache.FallbackName(index)));
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(
                cache.IconName(index) == QLatin1String("folder") ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    }
    return icon;
}

int TShellListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRows;
}

int TShellListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FColumns;
}

void TShellListModel::ResetRows(int count)
{
    beginResetModel();
    // A negative count becomes zero; the trash dates are keyed by item pointers and go with the
    // rows.
    FRows = qMax(0, count);
    FTrashDates.clear();
    endResetModel();
}

void TShellListModel::AppendRows(int first, int count)
{
    if (count <= 0) return;
    // Rows not added at the current end reset the model: with FRows 100, AppendRows(100, 50)
    // inserts rows 100 to 149, while AppendRows(80, 50) resets to 130 rows.
    if (first != FRows) {
        ResetRows(first + count);
        return;
    }
    beginInsertRows({}, first, first + count - 1);
    FRows += count;
    endInsertRows();
}

void TShellListModel::SetColumnCount(int count)
{
    // Clamped to 1 to 5 columns: 0 becomes 1, 7 becomes 5; the same count does nothing.
    count = qBound(1, count, 5);
    if (count == FColumns) return;
    if (count < FColumns) {
        beginRemoveColumns({}, count, FColumns - 1);
        FColumns = count;
        endRemoveColumns();
    } else {
        beginInsertColumns({}, FColumns, count - 1);
        FColumns = count;
        endInsertColumns();
    }
}

void TShellListModel::AllChanged()
{
    // With no rows no signal is sent.
    if (FRows > 0) Q_EMIT dataChanged(index(0, 0), index(FRows - 1, FColumns - 1));
}

void TShellListModel::HeaderChanged()
{
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, FColumns - 1);
}

QString TShellListModel::TrashDeletionText(TShellFileItem *item) const
{
    // Cached even when the text is empty, so the info file is read at most once per item until the
    // next reset.
    auto it = FTrashDates.constFind(item);
    if (it != FTrashDates.constEnd()) return *it;
    QByteArray files, original;
    QString text;
    if (ReadTrashElement(item->PartItemID(), files, original)) {
        QFile info(QFile::decodeName(TrashInfoFileOf(files)));
        // An info file of 64 KiB or more is not read; a missing one fails to open.
        if (info.size() < 65536 && info.open(QIODevice::ReadOnly)) {
            for (const QByteArray &raw : info.readAll().split('\n')) {
                const QByteArray line = raw.trimmed();
                if (!line.startsWith("DeletionDate=")) continue;
                // 13 is the length of "DeletionDate="; the value is parsed as an ISO date and the
                // milliseconds are multiplied by 1,000,000 for FormatLastWrite.
                const QDateTime when = QDateTime::fromString(QString::fromLatin1(line.mid(13)), Qt::ISODate);
                if (when.isValid()) text = TShellFileItem::FormatLastWrite(when.toMSecsSinceEpoch() * 1000000);
                // Only the first DeletionDate line is looked at, whether or not it parses.
                break;
            }
        }
    }
    FTrashDates.insert(item, text);
    return text;
}

QString TShellListModel::CellText(int row, int column) const
{
    TShellFileItem *item = FView->FileList()->FileItem(row);
    if (!item) return {};
    switch (column) {
    case hcName: return item->Caption();
    case hcSize: return item->SizeText();
    case hcType:
        // Folders show their type before the preload ends; other items show nothing and set the
        // flag that asks for the later repaint.
        if (!TypesReady() && !item->IsFolder()) {
            FShownWithoutTypes = true;
            return {};
        }
        return item->TypeName();
    // Trash entries show their deletion date in the modified column.
    case hcLastWrite: return IsTrashItem(item) ? TrashDeletionText(item) : item->LastWrite();
    case hcAttr:
        if (IsTrashItem(item)) {
            QByteArray files, original;
            ReadTrashElement(item->PartItemID(), files, original);
            const int slash = original.lastIndexOf('/');
            return DecodeFileName(slash > 0 ? original.left(slash) : QByteArray("/"));
        }
        // With attribute images the text is empty; the delegate paints the images instead.
        if (FView->AttributesImage().ImageList) return {};
        return AttributeLetters(item->Attributes());
    default: return {};
    }
}

QVariant TShellListModel::data(const QModelIndex &index, int role) const
{
    // No answers while the view's window is not ready or for rows past the announced count.
    if (!index.isValid() || index.row() >= FRows || !FView->WindowReady()) return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole: return CellText(row, column);
    // Only the name column has a tooltip, its own text.
    case Qt::ToolTipRole: return column == hcName ? CellText(row, column) : QVariant();
    case Qt::DecorationRole: {
        if (column != 0) return {};
        TShellFileItem *item = FView->FileList()->FileItem(row);
        if (!item) return {};
        if (!TypesReady() && !item->IsFolder()) {
            FShownWithoutTypes = true;
            // Before the preload ends, non-folders get a generic icon and set the repaint flag.
            return IconOf(TIconCache::Instance().IndexOf(QStringLiteral("text-x-generic"),
                                                         QString::fromUtf16(IconNames::Unknown)));
        }
        const int icon = item->ImageIndex();
        if (icon < 0) {
            // The item's icon is not known yet: the signal asks the view to repaint later, and the
            // unknown icon stands in until then; const_cast because data() is const.
            Q_EMIT const_cast<TShellListModel *>(this)->iconsPending();
            return IconOf(TIconCache::Instance().IndexOf(QString::fromUtf16(IconNames::Unknown)));
        }
        return IconOf(icon);
    }
    case Qt::TextAlignmentRole:
        // Size and attributes align right, except the attributes of a trash entry, which hold a
        // path.
        if (column == hcSize || (column == hcAttr && !IsTrashItem(FView->FileList()->FileItem(row))))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant TShellListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns) return {};
    if (role == Qt::DisplayRole) return FView->HeaderText(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            (section == hcSize || (section == hcAttr && FView->FileList()->FolderType() != itBitBucket) ? Qt::AlignRight
                                                                                                        : Qt::AlignLeft)
            | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags TShellListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0 && !FView->ReadOnly()) {
        TShellFileItem *item = FView->FileList()->FileItem(index.row());
        // Editable only in the name column of a view that is not read-only, for items that can be
        // renamed.
        if (item && item->HasShAttributesOf(iaCanRename)) f |= Qt::ItemIsEditable;
    }
    return f;
}

bool TShellListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 0) return false;
    // The rename is done by the view; its result is what the editor gets back.
    return FView->RenameRow(index.row(), value.toString());
}

QModelIndexList TShellListModel::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                       Qt::MatchFlags flags) const
{
    // Other roles, and an empty model, use the base search.
    if (role != Qt::DisplayRole || FRows == 0) return QAbstractTableModel::match(start, role, value, hits, flags);
    const int from = start.isValid() ? start.row() : 0;
    // The view's caption search gives at most one match, whatever hits asks for.
    const int row =
        FView->FindCaption(value.toString(), from, flags.testFlag(Qt::MatchContains), flags.testFlag(Qt::MatchWrap));
    if (row < 0) return {};
    return {index(row, 0)};
}
