/*
 * Runs the user tools, the external editors and the user menus against the host's file-list
 * selection. ReloadTools reads the tools file and BuildToolMenu gives each line an item whose hint
 * is the line index. A click goes through RunToolFromSender, RunTool and ToolStarts to Start,
 * which calls StartProgram and reports a failure in the status bar. CreateUserMenus adds ten items
 * whose hint is their own name; ShowUserMenu reads the ".ini" file of that name into a fresh
 * pop-up of existing commands.
 */
#include "tools/UserTools.h"

#include "custom/CommandSet.h"
#include "util/TextFile.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>

namespace {

constexpr int kUserMenuCount = 10;

// The "hint" property is used first, then an action's statusTip. Anything else gives an empty
// text, on which toInt fails and RunToolFromSender does nothing.
QString HintOf(const QObject *object)
{
    const QVariant hint = object ? object->property("hint") : QVariant();
    if (hint.isValid()) return hint.toString();
    if (auto *action = qobject_cast<const QAction *>(object)) return action->statusTip();
    return QString();
}

} // namespace

TUserTools::TUserTools(const TToolHost &host, QMenu *mnuFileOpen, QMenu *mnuHdnMenu, QObject *parent)
    : QObject(parent), FHost(host), FToolMenu(mnuFileOpen), FHiddenMenu(mnuHdnMenu)
{
    StartProgram = [](const QString &program, const QStringList &args, const QString &workingDir) {
        return QProcess::startDetached(program, args, workingDir);
    };
    if (FToolMenu) {
        // The fixed items are counted from the menu as it is at construction, which replaces the
        // default of 3.
        FFixedItems = int(FToolMenu->actions().size());
        // The editors act on the selection: enabled only while there is one.
        connect(FToolMenu, &QMenu::aboutToShow, this, [this] {
            const bool any = FHost.SelectedPaths && !FHost.SelectedPaths().isEmpty();
            const QList<QAction *> items = FToolMenu->actions();
            for (int i = 0; i < FFixedItems && i < items.size(); ++i) items[i]->setEnabled(any);
        });
        // Their keys keep working while the menu is closed; the command
        // itself checks the selection.
        connect(FToolMenu, &QMenu::aboutToHide, this, [this] {
            const QList<QAction *> items = FToolMenu->actions();
            for (int i = 0; i < FFixedItems && i < items.size(); ++i) items[i]->setEnabled(true);
        });
    }
}

void TUserTools::SetToolList(const QStringList &lines)
{
    FToolList = lines;
    FModified = true;
}

void TUserTools::ReloadTools()
{
    FToolList = ReadListFile(FHost.BaseDir + QLatin1String(kToolsFile));
    FModified = false;
    BuildToolMenu();
}

bool TUserTools::SaveTools() const
{
    return WriteListFile(FHost.BaseDir + QLatin1String(kToolsFile), FToolList);
}

void TUserTools::BuildToolMenu()
{
    if (!FToolMenu) return;
    const QList<QAction *> items = FToolMenu->actions();
    // Only the items after the fixed ones are deleted, which includes the separator added by the
    // last build.
    for (int i = FFixedItems; i < items.size(); ++i) {
        FToolMenu->removeAction(items[i]);
        delete items[i];
    }
    // An empty list leaves only the fixed items, with no separator.
    if (FToolList.isEmpty()) return;
    const QString parentName = FToolMenu->objectName();
    FToolMenu->addSeparator();
    for (int i = 0; i < FToolList.size(); ++i) {
        const TToolLine line = ParseToolLine(FToolList[i]);
        // The name uses the item count before adding, so separators take positions too. With three
        // fixed items plus the leading separator, the first line gets position 4.
        const QString name = GeneratedItemName(parentName, int(FToolMenu->actions().size()));
        QAction *item = nullptr;
        if (line.Separator) {
            item = FToolMenu->addSeparator();
        } else {
            item = FToolMenu->addAction(line.Caption);
            // The hint is the line's index in FToolList, separator lines included, so RunTool
            // finds the same line again.
            item->setStatusTip(QString::number(i));
            item->setProperty("hint", QString::number(i));
            connect(item, &QAction::triggered, this, [this, item] { RunToolFromSender(item); });
        }
        item->setObjectName(name);
    }
}

void TUserTools::RunToolFromSender(QObject *sender)
{
    bool ok = false;
    const int index = HintOf(sender).toInt(&ok);
    if (ok) RunTool(index);
}

bool TUserTools::Start(const TToolStart &start)
{
    const QString folder = FHost.CurrentFolder ? FHost.CurrentFolder() : QString();
    // Only a folder starting with "/" becomes the working directory. Otherwise an empty directory
    // goes to StartProgram, which for QProcess::startDetached means the caller's own.
    if (StartProgram(start.Program, start.Args, folder.startsWith(u'/') ? folder : QString())) return true;
    if (FHost.StatusMessage) FHost.StatusMessage(StartFailedText(start.Program));
    return false;
}

QString TUserTools::StartFailedText(const QString &program)
{
    return QStringLiteral("「%1」を起動できませんでした").arg(program);
}

bool TUserTools::RunTool(int index)
{
    if (index < 0 || index >= FToolList.size()) return false;
    const TToolLine line = ParseToolLine(FToolList[index]);
    if (line.Separator) return false;
    const QStringList selected = FHost.SelectedPaths ? FHost.SelectedPaths() : QStringList();
    const QString folder = FHost.CurrentFolder ? FHost.CurrentFolder() : QString();
    bool all = true;
    const QList<TToolStart> starts = ToolStarts(line.CommandLine, selected, folder);
    // Start comes first in the expression, so every start is tried and each failure shows its own
    // message even after an earlier one failed.
    for (const TToolStart &start : starts) all = Start(start) && all;
    return all && !starts.isEmpty();
}

bool TUserTools::RunEditor(const QString &program)
{
    if (program.trimmed().isEmpty()) return false;
    // A selection is required, yet only the focused path is passed. A selection without a focused
    // entry starts the program with no file.
    if (!FHost.SelectedPaths || FHost.SelectedPaths().isEmpty()) return false;
    const QString focused = FHost.FocusedPath ? FHost.FocusedPath() : QString();
    // The option names a program; words after it are its own options
    // unless the whole text is a file (a path with blanks).
    TToolStart start;
    // Any quote forces splitting. A text with blanks is split only when it is not an existing
    // file: "C:/Program Files/ed.exe" that exists stays whole, while "ed -n" gives program ed with
    // argument -n.
    if (program.contains(u'"') || (program.contains(u' ') && !QFileInfo(program).isFile())) {
        QStringList words = SplitCommandWords(program);
        if (words.isEmpty()) return false;
        start.Program = words.takeFirst();
        start.Args = words;
    } else {
        start.Program = program;
    }
    if (!focused.isEmpty()) start.Args.append(focused);
    return Start(start);
}

void TUserTools::CreateUserMenus()
{
    if (!FHiddenMenu) return;
    const QString parentName = FHiddenMenu->objectName();
    for (int i = 0; i < kUserMenuCount; ++i) {
        const QString name = NumberedItemName(parentName, i);
        QAction *item = FHiddenMenu->addAction(QStringLiteral("ユーザーメニュー%1").arg(i));
        item->setObjectName(name);
        item->setStatusTip(name);
        item->setProperty("hint", name);
        connect(item, &QAction::triggered, this, [this, item] { ShowUserMenu(HintOf(item)); });
    }
}

QMenu *TUserTools::ShowUserMenu(const QString &name)
{
    QString text;
    if (name.isEmpty() || !ReadTextFile(FHost.BaseDir + name + QLatin1String(".ini"), &text)) return nullptr;
    // The previous pop-up is deleted before the new one is built, so at most one user menu exists
    // at a time.
    delete FTemp;
    FTemp = new QMenu(FHost.Window);
    FTemp->setObjectName(QStringLiteral("mnuTemp"));
    for (const QString &raw : SplitLines(text)) {
        const TUserMenuLine line = ParseUserMenuLine(raw);
        // Separator lines, a missing FindCommand and unknown command names all give no command.
        QAction *command = line.Separator || !FHost.FindCommand ? nullptr : FHost.FindCommand(line.Command);
        if (!command) {
            // Unknown commands keep their place as a separator.
            FTemp->addSeparator();
            continue;
        }
        QAction *item = FTemp->addAction(command->icon(), line.Caption);
        item->setStatusTip(command->statusTip());
        item->setProperty("command", line.Command);
        // The QPointer makes a click on an item do nothing once its command has been deleted.
        QPointer<QAction> target(command);
        connect(item, &QAction::triggered, this, [target] {
            if (target) target->trigger();
        });
    }
    // Only a file with no lines at all is refused here. A file of only separators or unknown
    // commands still pops up a menu of separators.
    if (FTemp->actions().isEmpty()) return nullptr;
    // Without PopupPoint the menu opens at screen position (0, 0).
    FTemp->popup(FHost.PopupPoint ? FHost.PopupPoint() : QPoint());
    return FTemp;
}
