/*
 * Builds the custom toolbar from the ToolBar.ini rows. Each button triggers a host command found
 * by name and follows that command's enabled state, taking its icon from the command or from a
 * per-command .ico in the image folder. An event filter on the bar accepts file drags over real
 * buttons and, after a drop, queues SetCustomIcon, which stores the file's image as that command's
 * .ico. LoadToolBarIcons separately replaces the standard toolbar's icons from a folder using the
 * fixed file-to-button table. Failures beep and show a warning.
 */
#include "tools/CustomToolBar.h"

#include "base/MsgBox.h"
#include "util/TextFile.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QSaveFile>
#include <QToolBar>
#include <QToolButton>

namespace {

// The order is the image index 0 to 10.
const QList<TToolBarImage> kImages = {
    {"back.ico", "UndoButton"},         {"next.ico", "RedoButton"},       {"up.ico", "UpButton"},
    {"cut.ico", "CutButton"},           {"copy.ico", "CopyButton"},       {"paste.ico", "PasteButton"},
    {"property.ico", "PropertyButton"}, {"refresh.ico", "RefreshButton"}, {"close.ico", "CloseTabButton"},
    {"allclose.ico", "CloseAllButton"}, {"new.ico", "NewTabButton"},
};

QString WithSlash(const QString &dir)
{
    // An empty folder stays empty, so an unset ImageDir is "" rather than "/". For example,
    // "icons" becomes "icons/" and "icons/" is kept as it is.
    return dir.isEmpty() || dir.endsWith(u'/') ? dir : dir + u'/';
}

// An icon file read through Qt's image readers (".ico" included); a null
// icon when it cannot be read.
QIcon ReadIconFile(const QString &path)
{
    // The do/while reads the first image, then keeps going while the reader can step to another
    // one. If the first read fails, the icon stays null.
    QImageReader reader(path);
    QIcon icon;
    // Every image of the file, so the best size is drawn.
    do {
        const QImage image = reader.read();
        if (image.isNull()) break;
        icon.addPixmap(QPixmap::fromImage(image));
    } while (reader.jumpToNextImage());
    return icon;
}

void Complain(QWidget *parent, const QString &text)
{
    QApplication::beep();
    MsgBox(parent, QMessageBox::Warning, text);
}

} // namespace

QString BadIconText(const QString &fileName)
{
    return QStringLiteral("アイコンファイルが不正です\r\nファイル名：[") + fileName + QStringLiteral("]");
}

QList<TToolBarRow> ParseToolBarLines(const QStringList &lines)
{
    QList<TToolBarRow> rows;
    for (const QString &line : lines) {
        // Splits at the first comma only, so captions may contain commas. "Copy,A,B" gives Name
        // "Copy" and Caption "A,B"; ",-" gives an empty Name and the separator caption.
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0) continue;
        rows.append({line.left(comma), line.mid(comma + 1)});
    }
    return rows;
}

QList<TToolBarRow> ReadToolBarFile(const QString &path)
{
    return ParseToolBarLines(ReadListFile(path));
}

bool WriteToolBarFile(const QString &path, const QList<TToolBarRow> &rows)
{
    QStringList lines;
    // Mirrors the parser, so rows whose Name has no comma survive a round trip.
    for (const TToolBarRow &row : rows) lines.append(row.Name + u',' + row.Caption);
    return WriteListFile(path, lines);
}

const QList<TToolBarImage> &StandardToolBarImages()
{
    return kImages;
}

TCustomToolBar::TCustomToolBar(const TToolHost &host, QToolBar *tBarCustom, QObject *parent)
    : QObject(parent), FHost(host), FBar(tBarCustom)
{
    // A null toolbar is tolerated, and every method checks FBar before using it.
    if (FBar) {
        FBar->setAcceptDrops(true);
        FBar->installEventFilter(this);
    }
}

QString TCustomToolBar::ImageDir() const
{
    return WithSlash(FImageDir);
}

void TCustomToolBar::ClearCustomToolBar()
{
    if (!FBar) return;
    // Also deletes the separators added by BuildCustomToolBar, since they are actions of the bar
    // too.
    for (QAction *button : FBar->actions()) {
        FBar->removeAction(button);
        delete button;
    }
}

void TCustomToolBar::BuildCustomToolBar()
{
    if (!FBar) return;
    const QList<TToolBarRow> rows = ReadToolBarFile(FHost.BaseDir + QLatin1String(kToolBarFile));
    for (const TToolBarRow &row : rows) {
        if (row.IsSeparator()) {
            FBar->addSeparator();
            continue;
        }
        // Rows naming an unknown command, or any row when FindCommand is unset, are skipped
        // without a message.
        QAction *command = FHost.FindCommand ? FHost.FindCommand(row.Name) : nullptr;
        if (!command) continue;
        auto *button = new QAction(row.Caption, FBar);
        // The "command" property is what SetCustomIcon uses to name the icon file.
        button->setObjectName(QStringLiteral("tBtn") + row.Name);
        // The tooltip falls back to the caption when the command has no status tip.
        button->setToolTip(command->statusTip().isEmpty() ? row.Caption : command->statusTip());
        button->setStatusTip(command->statusTip());
        button->setProperty("command", row.Name);
        button->setIcon(command->icon());
        // The guard makes a button inert, rather than dangling, once its command is deleted.
        QPointer<QAction> target(command);
        connect(button, &QAction::triggered, this, [target] {
            if (target) target->trigger();
        });
        // Follows the command's enabled state, as the menu item does.
        button->setEnabled(command->isEnabled());
        // The button is the context, so this connection ends when the button is deleted.
        connect(command, &QAction::changed, button, [button, target] {
            if (target) button->setEnabled(target->isEnabled());
        });
        const QString iconFile = ImageDir() + row.Name + QLatin1String(".ico");
        // A custom icon is used only when the folder is set and the file exists. An unreadable one
        // keeps the command's icon, and the warning names the command.
        if (!FImageDir.isEmpty() && QFileInfo(iconFile).isFile()) {
            const QIcon icon = ReadIconFile(iconFile);
            if (icon.isNull()) Complain(FHost.Window, BadIconText(row.Name));
            else button->setIcon(icon);
        }
        FBar->addAction(button);
    }
}

bool TCustomToolBar::SetCustomIcon(QAction *button, const QString &droppedFile)
{
    if (!button || button->isSeparator()) return false;
    if (FImageDir.isEmpty() || !QFileInfo(FImageDir).isDir()) {
        MsgBox(FHost.Window, QMessageBox::Warning,
               QStringLiteral("カスタムツールバー画像用のディレクトリが見つかりません"));
        return false;
    }
    QImage image;
    // A .ico file is read directly; any other file contributes its file-type icon from
    // QFileIconProvider, taken at 16x16.
    if (QFileInfo(droppedFile).suffix().compare(QLatin1String("ico"), Qt::CaseInsensitive) == 0) {
        image = QImageReader(droppedFile).read();
    } else {
        const QIcon shell = QFileIconProvider().icon(QFileInfo(droppedFile));
        if (shell.isNull()) {
            MsgBox(FHost.Window, QMessageBox::Warning,
                   QStringLiteral("ツールバーの画像に出来るのは、「ico」ファイルだけです"));
            return false;
        }
        image = shell.pixmap(16, 16).toImage();
    }
    const QString name = button->property("command").toString();
    bool saved = false;
    // A null image, or a button without the "command" property, leaves saved false and leads to
    // the warning.
    if (!image.isNull() && !name.isEmpty()) {
        // QSaveFile replaces the target only on commit, so a failed write keeps the previous icon
        // file.
        QSaveFile out(ImageDir() + name + QLatin1String(".ico"));
        if (out.open(QIODevice::WriteOnly)) {
            QImageWriter writer(&out, "ico");
            saved = writer.write(image) && out.commit();
        }
    }
    if (!saved) {
        Complain(FHost.Window, BadIconText(droppedFile));
        return false;
    }
    // The button takes the image already in memory; the saved file is not read back.
    button->setIcon(QIcon(QPixmap::fromImage(image)));
    return true;
}

void TCustomToolBar::LoadToolBarIcons(QToolBar *standard, const QString &iconDir, QWidget *messageParent)
{
    // Returns silently when there is no toolbar or the folder is missing.
    if (!standard || iconDir.isEmpty() || !QFileInfo(iconDir).isDir()) return;
    for (const TToolBarImage &image : kImages) {
        const QString file = WithSlash(iconDir) + QLatin1String(image.file);
        if (!QFileInfo(file).isFile()) continue;
        // Finds the button by object name among all descendants; entries without a matching button
        // or action are skipped.
        auto *button = standard->findChild<QToolButton *>(QLatin1String(image.button));
        if (!button || !button->defaultAction()) continue;
        const QIcon icon = ReadIconFile(file);
        if (icon.isNull()) {
            Complain(messageParent, BadIconText(QLatin1String(image.file)));
            // Stops the whole loop: buttons handled earlier keep their new icons, and later ones
            // keep their old icons.
            return;
        }
        QAction *command = button->defaultAction();
        // An item that mirrors a shared action takes its icon from there.
        const QString shared = command->property("action").toString();
        // When the command names a shared action in its "action" property, and that action is a
        // direct child of messageParent, the shared action gets the icon too.
        if (QAction *action = shared.isEmpty() || !messageParent
                                  ? nullptr
                                  : messageParent->findChild<QAction *>(shared, Qt::FindDirectChildrenOnly))
            action->setIcon(icon);
        command->setIcon(icon);
    }
}

bool TCustomToolBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only the custom bar is filtered; events of other objects pass on untouched.
    if (watched != FBar) return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDropEvent *>(event);
        QAction *button = FBar->actionAt(e->position().toPoint());
        // Accepting on DragEnter is what lets DragMove and Drop arrive at all. Returning true
        // keeps the toolbar from handling these events itself.
        if (e->mimeData()->hasUrls() && button && !button->isSeparator()) e->acceptProposedAction();
        else e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        QAction *button = FBar->actionAt(e->position().toPoint());
        const QList<QUrl> urls = e->mimeData()->urls();
        // Only the first URL counts, and it must be a local file. The event is consumed even when
        // the drop is refused.
        if (!button || button->isSeparator() || urls.isEmpty() || !urls.first().isLocalFile()) return true;
        e->acceptProposedAction();
        const QString file = urls.first().toLocalFile();
        // Not inside the drop: the messages are modal.
        QMetaObject::invokeMethod(
            this, [this, button = QPointer<QAction>(button), file] { SetCustomIcon(button, file); },
            Qt::QueuedConnection);
        return true;
    }
    default: return false;
    }
}
