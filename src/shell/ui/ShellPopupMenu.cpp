/*
 * Builds and runs the file context menu for a list of shell items, and carries out its commands on
 * the paths of the entries: clipboard cut and copy, paste, shortcuts, delete, properties, and
 * opening either by the default handler or by an application found through the MIME caches and
 * desktop entries. Popup merges the menu's own actions, split at InsertPos, with generated items,
 * each tagged with a code in its data. A chosen own action is reported by its index; generated
 * ones run here. A command's code maps to an offset through CommandOffsetOf and is gated by the
 * attribute from PreconditionOf. Opening with an application goes AppsForFile, then ExecArguments
 * (through SplitExec), then StartAppWithFile.
 */
#include "shell/ui/ShellPopupMenu.h"

#include "shell/FileOperation.h"
#include "shell/ShellIDList.h"
#include "shell/ShellNamespace.h"
#include "shell/ui/FileJobRunner.h"
#include "shell/ui/ShellClipboard.h"
#include "shell/ui/ShellFileOperation.h"
#include "shell/ui/frmProperties.h"
#include "util/PathText.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The menu offset of each command, -1 for any other value; RunOffset inverts this by search.
int CommandOffsetOf(TShInvokeCommand command)
{
    switch (command) {
    case icCut: return 24;
    case icCopy: return 25;
    case icPaste: return 26;
    case icLink: return 16;
    case icDelete: return 17;
    case icProperty: return 19;
    }
    return -1;
}

namespace {

// The attribute the whole list must have for the command; 0 for any value not listed.
quint32 PreconditionOf(TShInvokeCommand command)
{
    switch (command) {
    case icCut: return iaCanDelete;
    case icCopy: return iaCanCopy;
    case icPaste: return iaFileSystem;
    case icLink: return iaCanLink;
    case icDelete: return iaCanDelete;
    case icProperty: return iaHasPropSheet;
    }
    return 0;
}

// Runs the command of a menu offset; false when it failed.
bool RunOffset(const TShellIDList &list, QWidget *owner, int offset)
{
    // Linear search over the six commands; an offset that matches none runs nothing and yields
    // false.
    for (TShInvokeCommand c : {icCut, icCopy, icPaste, icLink, icDelete, icProperty})
        if (CommandOffsetOf(c) == offset) return InvokeCommand(list, owner, c);
    return false;
}

} // namespace

QList<QByteArray> PathsOfIDList(const TShellIDList &list)
{
    // Entries without a path are skipped, so the result can be shorter than the list, and its
    // indexes need not match ItemID indexes. Without a folder it is empty.
    QList<QByteArray> out;
    const PShellFolder folder = list.GetShellFolder();
    for (int i = 0; folder && i < list.Count(); ++i) {
        const QByteArray p = folder->ChildPathBytes(list.ItemID(i));
        if (!p.isEmpty()) out.append(p);
    }
    return out;
}

bool InvokeCommand(const TShellIDList &list, QWidget *owner, TShInvokeCommand command)
{
    // The precondition attribute is checked for the list as a whole before any work.
    if (!list.Count() || !list.HasShAttributesOf(PreconditionOf(command))) return false;
    const QList<QByteArray> paths = PathsOfIDList(list);
    switch (command) {
    case icCut:
    // Cut and copy report success without a result from the clipboard call.
    case icCopy: SetClipboardFiles(list, command == icCut); return true;
    case icPaste:
        // Paste needs exactly one path, which is the target folder.
        if (paths.size() != 1 || !ClipboardHasFiles()) return false;
        return PasteClipboardInto(DecodeFileName(paths.first()), owner);
    case icLink: {
        if (paths.isEmpty()) return false;
        // Shortcuts are made in the parent folder of the first path.
        TLinkJob job(paths, ParentOf(paths.first()));
        return RunFileJob(&job, owner, QStringLiteral("ショートカットを作成しています..."), true);
    }
    case icDelete: {
        QStringList texts;
        for (const QByteArray &p : paths) texts.append(DecodeFileName(p));
        return !texts.isEmpty() && ShellDeleteFiles(texts, true, owner);
    }
    // Success means the properties window was created.
    case icProperty: return TfrmProperties::ShowFor(paths, owner) != nullptr;
    }
    return false;
}

// ---- opening ----------------------------------------------------------------------

bool ShellExecuteItem(const QByteArray &path)
{
    struct stat st;
    // stat follows links, so a link to a program is judged by its target.
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0) return false;
    const QString file = DecodeFileName(path);
    // Only a regular file with an execute bit that the user may actually execute is checked
    // further.
    if (S_ISREG(st.st_mode) && (st.st_mode & 0111) && ::access(path.constData(), X_OK) == 0) {
        // Only real programs run; a document that merely carries the
        // execute bit (common on some mounts) opens like any document.
        char head[4] = {};
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        const ssize_t n = fd >= 0 ? ::read(fd, head, sizeof head) : -1;
        if (fd >= 0) ::close(fd);
        // The first bytes decide: a "#!" script line or the ELF signature. A short or failed read
        // (n is -1) opens the file as a document.
        const bool program = (n >= 2 && head[0] == '#' && head[1] == '!')
                             || (n == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F');
        // The program runs detached, in its parent folder.
        if (program) return QProcess::startDetached(file, {}, DecodeFileName(ParentOf(path)));
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

QList<TOpenWithApp> AppsForFile(const QByteArray &path)
{
    QList<TOpenWithApp> out;
    // The file's MIME type is tried first, then each of its ancestors, against every applications
    // directory, and the result keeps that order.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(DecodeFileName(path));
    QStringList types{type.name()};
    types += type.allAncestors();
    QStringList seen;
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &mime : types) {
        for (const QString &dir : dirs) {
            QFile cache(dir + QStringLiteral("/mimeinfo.cache"));
            if (!cache.open(QIODevice::ReadOnly)) continue;
            const QByteArray key = mime.toUtf8() + '=';
            // The cache file is opened and read again for each MIME type. Lines look like
            // type=id;id; and each id is taken as a desktop file in the same directory as the
            // cache.
            for (const QByteArray &line : cache.readAll().split('\n')) {
                if (!line.startsWith(key)) continue;
                for (const QByteArray &id : line.mid(key.size()).split(';')) {
                    const QString name = QString::fromUtf8(id.trimmed());
                    if (name.isEmpty() || seen.contains(name)) continue;
                    const QString file = dir + u'/' + name;
                    QSettings desktop(file, QSettings::IniFormat);
                    desktop.beginGroup(QStringLiteral("Desktop Entry"));
                    const QString exec = desktop.value(QStringLiteral("Exec")).toString();
                    // Entries without Exec or marked NoDisplay=true are skipped without being
                    // added to seen, so an entry with the same name in a later directory is still
                    // tried.
                    if (exec.isEmpty()
                        || desktop.value(QStringLiteral("NoDisplay")).toString() == QLatin1String("true"))
                        continue;
                    seen.append(name);
                    // The "[ja]" name is preferred, then Name, then the desktop file's name.
                    QString title = desktop.value(QStringLiteral("Name[ja]")).toString();
                    if (title.isEmpty()) title = desktop.value(QStringLiteral("Name")).toString();
                    out.append({title.isEmpty() ? name : title, file, exec});
                }
            }
        }
    }
    return out;
}

namespace {

// The arguments of an Exec line (Desktop Entry rules): blanks separate
// them; a double-quoted argument keeps its blanks and takes \\ \" \` \$ as
// escapes. quoted[i] tells whether argument i was quoted. False when a
// quote is left open.
bool SplitExec(const QString &exec, QStringList &args, QList<bool> &quoted)
{
    QString cur;
    bool inArg = false, inQuote = false, wasQuoted = false;
    // A backslash takes the next character literally, inside quotes or not, whichever character it
    // is. Example: app "a b" %f gives app, a b and %f, with quoted false, true, false.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuote) {
            if (c == u'\\' && i + 1 < exec.size()) cur += exec[++i];
            else if (c == u'"') inQuote = false;
            else cur += c;
        } else if (c == u'"') {
            // A quote inside an argument joins with it: x"y z" gives the single argument xy z,
            // marked quoted.
            inQuote = inArg = wasQuoted = true;
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArg) {
                args.append(cur);
                quoted.append(wasQuoted);
            }
            cur.clear();
            inArg = wasQuoted = false;
        } else {
            if (c == u'\\' && i + 1 < exec.size()) cur += exec[++i];
            else cur += c;
            inArg = true;
        }
    }
    // An unclosed quote makes the whole line unusable.
    if (inQuote) return false;
    if (inArg) {
        args.append(cur);
        quoted.append(wasQuoted);
    }
    return true;
}

} // namespace

QStringList ExecArguments(const QString &exec, const QByteArray &path)
{
    QStringList args;
    QList<bool> quoted;
    // Empty when the line cannot be split or has no arguments; StartAppWithFile then refuses to
    // run it.
    if (!SplitExec(exec, args, quoted) || args.isEmpty()) return {};
    const QString file = DecodeFileName(path);
    const QString url = QUrl::fromLocalFile(file).toString();
    QStringList out;
    bool placed = false;
    for (qsizetype n = 0; n < args.size(); ++n) {
        const QString &arg = args[n];
        // A field code stands for the file only as a whole argument of its
        // own; inside other text (above all inside a quoted argument, which
        // a shell may read) it is never replaced by the name.
        if (!quoted[n] && !placed && (arg == QLatin1String("%f") || arg == QLatin1String("%F"))) {
            out.append(file);
            placed = true;
            continue;
        }
        if (!quoted[n] && !placed && (arg == QLatin1String("%u") || arg == QLatin1String("%U"))) {
            out.append(url);
            placed = true;
            continue;
        }
        QString text;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            // A lone % at the end of an argument is kept as it is.
            if (arg[i] != u'%' || i + 1 == arg.size()) {
                text += arg[i];
                continue;
            }
            // %% becomes %, and the character after any other % is dropped together with the %.
            if (arg[++i] == u'%') text += u'%';
            // other field codes (%f %u inside text, %i %c %k ...) are dropped
        }
        // An argument left empty is dropped unless it was quoted: a bare %i vanishes, while ""
        // stays as an empty argument.
        if (!text.isEmpty() || quoted[n]) out.append(text);
    }
    // Without a field code of its own, the file is the last argument.
    if (!placed) out.append(file);
    return out;
}

bool StartAppWithFile(const TOpenWithApp &app, const QByteArray &path)
{
    QStringList out = ExecArguments(app.exec, path);
    // The file is always one of the arguments, so fewer than two items means the Exec line could
    // not be used.
    if (out.size() < 2 || out.first().isEmpty()) return false;
    const QString program = out.takeFirst();
    // Started detached, with no working directory given.
    return QProcess::startDetached(program, out);
}

// ---- the menu ------------------------------------------------------------------------

TShellPopupMenu::TShellPopupMenu(QWidget *parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("ShellPopupMenu"));
}

unsigned TShellPopupMenu::InsertPos() const
{
    // An InsertPos past the end puts the generated items after all own actions.
    return qMin<unsigned>(FInsertPos, unsigned(actions().size()));
}

int TShellPopupMenu::Popup(const TShellIDList &list, QPoint screenPos)
{
    // Nothing is shown and 0 is returned for an empty list, a list without a folder, or a veto
    // from OnShBeforPopup.
    if (!list.Count() || !list.GetShellFolder()) return 0;
    bool allow = true;
    if (OnShBeforPopup) OnShBeforPopup(this, list, screenPos, allow);
    if (!allow) return 0;

    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QMenu menu(owner);
    const QList<QAction *> own = actions();
    const unsigned at = InsertPos();
    // Visible own actions before InsertPos come first and the rest come after the generated items;
    // hidden ones are left out.
    for (unsigned i = 0; i < at; ++i)
        if (own[i]->isVisible()) menu.addAction(own[i]);

    const QList<QByteArray> paths = PathsOfIDList(list);
    auto add = [&](const QString &text, int code, bool enabled) {
        QAction *a = menu.addAction(text);
        a->setData(code);
        a->setEnabled(enabled);
        return a;
    };
    // Open is disabled when no entry has a path.
    QAction *open = add(QStringLiteral("開く(&O)"), scOpen, !paths.isEmpty());
    menu.setDefaultAction(open);
    // The open-with submenu appears only for a single entry that is not a folder, and is disabled
    // when no application was found.
    if (paths.size() == 1) {
        struct stat st;
        if (::stat(paths.first().constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            QMenu *with = menu.addMenu(QStringLiteral("プログラムから開く(&H)"));
            for (const TOpenWithApp &app : AppsForFile(paths.first())) {
                QAction *a = with->addAction(app.name);
                a->setData(scOpenWith);
                a->setProperty("desktopFile", app.desktopFile);
                a->setProperty("exec", app.exec);
            }
            with->setEnabled(!with->isEmpty());
        }
    }
    menu.addSeparator();
    add(QStringLiteral("切り取り(&T)"), scCut, list.HasShAttributesOf(iaCanDelete));
    add(QStringLiteral("コピー(&C)"), scCopy, list.HasShAttributesOf(iaCanCopy));
    struct stat st;
    // Paste appears only when the single entry is a folder, and is enabled while the clipboard
    // holds files.
    const bool folder = paths.size() == 1 && ::stat(paths.first().constData(), &st) == 0 && S_ISDIR(st.st_mode);
    if (folder) add(QStringLiteral("貼り付け(&P)"), scPaste, ClipboardHasFiles());
    menu.addSeparator();
    add(QStringLiteral("ショートカットの作成(&S)"), scLink, list.HasShAttributesOf(iaCanLink));
    add(QStringLiteral("削除(&D)"), scDelete, list.HasShAttributesOf(iaCanDelete));
    // In read-only mode the rename item is left out entirely rather than disabled.
    if (!FReadOnly)
        add(QStringLiteral("名前の変更(&M)"), scRename, list.Count() == 1 && list.HasShAttributesOf(iaCanRename));
    menu.addSeparator();
    add(QStringLiteral("プロパティ(&R)"), scProperty, list.HasShAttributesOf(iaHasPropSheet));
    for (int i = int(at); i < own.size(); ++i)
        if (own[i]->isVisible()) menu.addAction(own[i]);

    QAction *chosen = nullptr;
    // Chooser replaces exec and does not trigger its choice, so an own action whose data is 0 is
    // triggered here. With exec, QMenu triggers the action itself.
    if (Chooser) {
        chosen = Chooser(&menu);
        if (chosen && chosen->data().toInt() == 0 && own.contains(chosen)) chosen->trigger();
    } else {
        chosen = menu.exec(screenPos);
    }
    if (!chosen) return 0;
    // An own action runs OnShAfterPopup and returns its index plus one; for example, the third own
    // action returns 3.
    const int ownIndex = int(own.indexOf(chosen));
    if (ownIndex >= 0) {
        if (OnShAfterPopup) OnShAfterPopup(this, chosen, list);
        return ownIndex + 1;
    }
    const int code = chosen->data().toInt();
    switch (code) {
    case scOpen: {
        bool any = false;
        // Every path is opened; the result is scOpen when at least one of them opened.
        for (const QByteArray &p : paths) any |= ShellExecuteItem(p);
        return any ? scOpen : 0;
    }
    // The application is rebuilt from the properties stored on its action, and the first path is
    // opened with it.
    case scOpenWith:
        return StartAppWithFile(
                   {chosen->text(), chosen->property("desktopFile").toString(), chosen->property("exec").toString()},
                   paths.value(0))
                   ? scOpenWith
                   : 0;
    // The rename itself is left to the caller.
    case scRename: return scRename;
    // The remaining codes are taken as the command's offset plus one. The code is returned when
    // the command succeeds, 0 otherwise.
    default: return RunOffset(list, owner, code - 1) ? code : 0;
    }
}
