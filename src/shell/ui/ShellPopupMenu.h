#pragma once
// The file commands of a selection and the merged context menu.
//
// TShInvokeCommand runs one standard command on the entries of a
// TShellIDList without showing a menu, after its precondition on the
// entries' capability bits. The commands keep their traditional offsets in
// the standard context menu (16 link, 17 delete, 18 rename, 19 properties,
// 24 cut, 25 copy, 26 paste); a chosen menu command is reported as its
// offset + 1 (17 link, 18 delete, 19 rename, 20 properties, 25 cut, 26
// copy, 27 paste).
//
// TShellPopupMenu is a menu whose own items are merged with the file
// context menu of the entries: 開く, プログラムから開く (the applications
// registered for the type), 切り取り, コピー, 貼り付け, ショートカットの作成
// (a symbolic link), 削除 (to the trash), 名前の変更 and プロパティ.
//
// Threads: user-interface thread only.

#include <QByteArray>
#include <QList>
#include <QMenu>
#include <QPoint>

#include <functional>

class TShellIDList;

enum TShInvokeCommand : int { icCut, icCopy, icPaste, icLink, icDelete, icProperty };

// The command's offset in the standard context menu.
int CommandOffsetOf(TShInvokeCommand command);
// Results of a chosen menu command (offset + 1).
enum : int {
    scLink = 17,
    scDelete = 18,
    scRename = 19,
    scProperty = 20,
    scCut = 25,
    scCopy = 26,
    scPaste = 27,
    scOpen = 0x101,
    scOpenWith = 0x102,
};

// The paths of the entries (those with one).
QList<QByteArray> PathsOfIDList(const TShellIDList &list);

// Runs a command on the entries: false when the precondition fails, there
// is nothing to run it on, or the command failed. icPaste pastes into the
// (single) entry, which must be a file-system folder.
bool InvokeCommand(const TShellIDList &list, QWidget *owner, TShInvokeCommand command);

// Opens an entry as the desktop does: folders and documents with the
// desktop's default application; a program (an executable regular file
// that starts with "#!" or is an ELF binary) is started directly, with its
// folder as working folder. True when something was started.
bool ShellExecuteItem(const QByteArray &path);

// An application that can open a type, from the desktop's .desktop files.
struct TOpenWithApp
{
    QString name;
    QString desktopFile;
    QString exec; // the Exec line
};
QList<TOpenWithApp> AppsForFile(const QByteArray &path);
// The program and arguments that open the file with an Exec line: a field
// code %f %F %u %U standing as a whole (unquoted) argument becomes the path
// (or its URL) as exactly one argument; field codes inside other text are
// never expanded (dropped, and the file goes last as an argument of its
// own). Empty when the line is malformed.
QStringList ExecArguments(const QString &exec, const QByteArray &path);
// Starts the application on the file with ExecArguments, never through a shell string.
bool StartAppWithFile(const TOpenWithApp &app, const QByteArray &path);

enum TShellContextType { shctExplore, shctNormal, shctDefaultOnly };

class TShellPopupMenu : public QMenu
{
    Q_OBJECT
public:
    using TShellBeforPopupEvent =
        std::function<void(QObject *sender, const TShellIDList &list, QPoint pt, bool &allowPopup)>;
    using TShellAfterPopupEvent = std::function<void(QObject *sender, QAction *item, const TShellIDList &list)>;

    explicit TShellPopupMenu(QWidget *parent = nullptr);

    // Where the file commands go among the own items (clamped to their count).
    unsigned InsertPos() const;
    void SetInsertPos(unsigned pos) { FInsertPos = pos; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    TShellContextType ContextType() const { return FShellContextType; }
    void SetContextType(TShellContextType type) { FShellContextType = type; }
    // The widget the menu was popped up for (the list or the tree).
    QObject *PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(QObject *component) { FPopupComponent = component; }

    // Shows the merged menu for the entries at a screen point; the result:
    // 0 for nothing (or a failed command), an own item's position + 1, or a
    // file command's offset + 1. Rename (19) is not run: the caller edits.
    int Popup(const TShellIDList &list, QPoint screenPos);

    TShellBeforPopupEvent OnShBeforPopup;
    TShellAfterPopupEvent OnShAfterPopup;

    // Tests: chooses an action instead of a user (called with the built menu).
    std::function<QAction *(QMenu *menu)> Chooser;

private:
    unsigned FInsertPos = 0;
    bool FReadOnly = true;
    TShellContextType FShellContextType = shctExplore;
    QObject *FPopupComponent = nullptr;
};
