#pragma once
// The custom toolbar (tBarCustom) built from "ToolBar.ini", its icons in
// CustomImgDir, changing a button's icon by dropping a file on it, and the
// replaceable images of the standard toolbar (IconDir).
//
// "ToolBar.ini": one line per button, "command name,caption"; a caption of
// exactly "-" is a separator (written ",-"); lines without "," are ignored.
//
// User-interface thread only.

#include "tools/ToolHost.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QToolBar;

struct TToolBarRow
{
    QString Name;
    QString Caption;
    bool IsSeparator() const { return Caption == QLatin1String("-"); }
    bool operator==(const TToolBarRow &) const = default;
};

inline const char *const kToolBarFile = "ToolBar.ini";

QList<TToolBarRow> ParseToolBarLines(const QStringList &lines);
QList<TToolBarRow> ReadToolBarFile(const QString &path);
bool WriteToolBarFile(const QString &path, const QList<TToolBarRow> &rows);

// The icon files of the standard toolbar by image index 0 to 10, with the
// button each belongs to.
struct TToolBarImage
{
    const char *file;
    const char *button;
};
const QList<TToolBarImage> &StandardToolBarImages();

class TCustomToolBar : public QObject
{
    Q_OBJECT
public:
    TCustomToolBar(const TToolHost &host, QToolBar *tBarCustom, QObject *parent = nullptr);

    // The icon folder (CustomImgDir, ending with "/" or not).
    void SetImageDir(const QString &dir) { FImageDir = dir; }
    QString ImageDir() const;

    // BuildCustomToolBar: the buttons of "ToolBar.ini" (nothing when it is
    // missing). Buttons are named "tBtn" + the command name.
    void BuildCustomToolBar();
    // ClearCustomToolBar: frees every button.
    void ClearCustomToolBar();
    // SetCustomIcon: gives the button the icon of a dropped file and keeps
    // it as CustomImgDir + command name + ".ico". False on failure (told
    // to the user).
    bool SetCustomIcon(QAction *button, const QString &droppedFile);

    // LoadToolBarIcons: the standard toolbar's images from `iconDir`; the
    // first file that fails to load stops the replacement (told).
    static void LoadToolBarIcons(QToolBar *standard, const QString &iconDir, QWidget *messageParent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TToolHost FHost;
    QPointer<QToolBar> FBar;
    QString FImageDir;
};

// The message for an icon that cannot be read or written.
QString BadIconText(const QString &fileName);
