/*
 * Builds the drive widgets from the volume list. Build turns each volume from VolumeSource into a
 * toolbar button, an item in the favorites menu and an entry in the address box. Clear removes
 * what an earlier Build added but keeps the items the favorites menu already had. Refresh runs
 * Clear, Build and then AfterRebuild in that order, and WatchVolumes makes every volume change run
 * Refresh.
 */
#include "tools/DriveBar.h"

#include "shell/VolumeWatcher.h"
#include "tools/FolderMenus.h"
#include "util/PathText.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

// Escaping "Z" itself keeps the mapping one to one, because a literal Z could otherwise be read as
// the start of an escaped byte. A space becomes "Z20" and a "-" becomes "Z2D" (toUpper also raises
// the hex digits); "Z" becomes "Z5A".
QString DriveIdentifier(const QByteArray &mountPoint)
{
    QString out;
    for (char ch : mountPoint) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '/') out += u'_';
        else if (c != 'Z' && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            out += QChar(c);
        else out += QStringLiteral("Z%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString DriveCaption(const TVolume &volume)
{
    if (volume.mountPoint == "/") return QStringLiteral("/");
    const QString label = VolumeLabelOf(volume.deviceNumber, volume.device);
    if (!label.isEmpty()) return label;
    // A mount point ending in "/" gives an empty last part, so the whole mount point is decoded
    // instead. "/media/usb" gives "usb".
    const QByteArray last = volume.mountPoint.mid(volume.mountPoint.lastIndexOf('/') + 1);
    return DecodeFileName(last.isEmpty() ? volume.mountPoint : last);
}

namespace {

QIcon DriveIcon(const TVolume &volume)
{
    const char *name = volume.network ? "folder-remote" : volume.removable ? "drive-removable-media" : "drive-harddisk";
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    // A theme without the chosen icon gives a null icon, so the generic folder icon stands in.
    return icon.isNull() ? QIcon::fromTheme(QStringLiteral("folder")) : icon;
}

} // namespace

TDriveBar::TDriveBar(const TToolHost &host, QToolBar *tBarDrive, QMenu *mnuFavDrive, QComboBox *cmbDrive,
                     TFolderMenus *folderMenus, QObject *parent)
    : QObject(parent), FHost(host), FBar(tBarDrive), FFavDrive(mnuFavDrive), FCombo(cmbDrive), FFolderMenus(folderMenus)
{
    VolumeSource = [] { return Volumes(); };
    if (FFavDrive) {
        // Items already in the menu are counted here, so Clear removes only the drive items added
        // after them.
        FFavFixed = int(FFavDrive->actions().size());
        if (FFolderMenus) FFolderMenus->WatchMenu(FFavDrive);
    }
}

void TDriveBar::WatchVolumes()
{
    if (FWatcher) return;
    // A second call does nothing, so one volume change never runs Refresh twice.
    FWatcher = new TVolumeWatcher(this);
    connect(FWatcher, &TVolumeWatcher::volumesChanged, this, [this] { Refresh(); });
}

void TDriveBar::Refresh()
{
    Clear();
    Build();
    // Runs last because the key bindings need the newly named drive actions to exist.
    if (AfterRebuild) AfterRebuild();
}

void TDriveBar::Clear()
{
    if (FBar) {
        for (QAction *button : FBar->actions()) {
            FBar->removeAction(button);
            delete button;
        }
    }
    if (FFavDrive) {
        const QList<QAction *> items = FFavDrive->actions();
        for (int i = FFavFixed; i < items.size(); ++i) {
            FFavDrive->removeAction(items[i]);
            delete items[i];
        }
    }
    if (FCombo) {
        // clear() also empties the edit text, so text typed into a focused box is kept for Build
        // to put back.
        FTypedText = FCombo->hasFocus() ? FCombo->currentText() : QString();
        FCombo->clear();
    }
}

void TDriveBar::Build()
{
    const QList<TVolume> volumes = VolumeSource();
    for (const TVolume &volume : volumes) {
        const QString root = DecodeFileName(volume.mountPoint);
        const QIcon icon = DriveIcon(volume);
        if (FBar) {
            auto *button = new QAction(icon, DriveCaption(volume), FBar);
            button->setObjectName(QStringLiteral("tBtnDrive") + DriveIdentifier(volume.mountPoint));
            button->setToolTip(root);
            button->setStatusTip(root);
            button->setProperty("hint", root);
            connect(button, &QAction::triggered, this, [this, root] {
                if (FHost.OpenTab) FHost.OpenTab(root);
            });
            FBar->addAction(button);
            // The toolbar has a widget for the action only after addAction, so the right-button
            // menu is wired after it.
            if (QWidget *widget = FBar->widgetForAction(button)) {
                widget->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(widget, &QWidget::customContextMenuRequested, this, [this, widget, root](const QPoint &at) {
                    if (FFolderMenus) FFolderMenus->PopupFolderMenu(root, widget->mapToGlobal(at));
                });
            }
        }
        if (FFavDrive) {
            QAction *item = FFavDrive->addAction(icon, root);
            item->setObjectName(FFavDrive->objectName() + DriveIdentifier(volume.mountPoint));
            item->setStatusTip(root);
            item->setProperty("hint", root);
            connect(item, &QAction::triggered, this, [this, root] {
                if (FHost.OpenTab) FHost.OpenTab(root);
            });
        }
        if (FCombo) FCombo->addItem(icon, root);
    }
    // The address box shows the folder again after its list was replaced,
    // or what the user is typing there.
    if (FCombo && !FTypedText.isEmpty()) FCombo->setEditText(FTypedText);
    else if (FCombo && FHost.CurrentFolder) FCombo->setEditText(FHost.CurrentFolder());
}
