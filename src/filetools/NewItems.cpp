/*
 * Makes new entries without replacing any existing one. CreateNumbered walks nameOf(0), nameOf(1),
 * ... and hands each path to an exclusive create callback, moving on only on EEXIST; the folder,
 * text-file and template creators supply those callbacks. TemplateFiles lists a template folder.
 * CreateDirTarget and MakeFolderPath turn one line of the multi-level folder dialog into a path
 * and then into folders.
 */
#include "filetools/NewItems.h"

#include "shell/FileOperation.h"
#include "shell/ShellNamespace.h"
#include "util/PathText.h"

#include <QDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString NewFolderName(int n)
{
    const QString base = QStringLiteral("新しいフォルダ");
    return n == 0 ? base : base + QStringLiteral("（%1）").arg(n);
}

QString NewTextFileName(int n)
{
    const QString base = QStringLiteral("新規テキスト");
    return (n == 0 ? base : base + QStringLiteral("（%1）").arg(n)) + QStringLiteral(".txt");
}

QString TemplateCopyName(const QString &templateName, int n)
{
    // Number 0 keeps the template's name whole. For "a.txt", number 2 splits at the last dot and
    // gives "新規a(2).txt"; a name without a dot takes the number at its end, as in "新規memo(3)".
    if (n == 0) return QStringLiteral("新規") + templateName;
    const qsizetype dot = templateName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? templateName : templateName.left(dot);
    const QString ext = dot < 0 ? QString() : templateName.mid(dot);
    return QStringLiteral("新規%1(%2)%3").arg(base).arg(n).arg(ext);
}

TNewItem CreateNumbered(const QByteArray &dir, const std::function<QString(int)> &nameOf,
                        const std::function<int(const QByteArray &)> &create)
{
    TNewItem item;
    // At most 100000 names are tried. Any error but EEXIST stops at once, leaving the path empty
    // and that errno in the item. When every name is taken, the error is EEXIST.
    for (int n = 0; n < 100000; ++n) {
        const QString name = nameOf(n);
        const QByteArray path = JoinPath(dir, EncodeFileName(name));
        const int err = create(path);
        if (err == 0) {
            item.path = path;
            item.name = name;
            item.error = 0;
            return item;
        }
        item.error = err;
        if (err != EEXIST) break;
    }
    return item;
}

TNewItem CreateNewFolder(const QByteArray &dir)
{
    return CreateNumbered(dir, NewFolderName,
                          [](const QByteArray &path) { return ::mkdir(path.constData(), 0777) == 0 ? 0 : errno; });
}

TNewItem CreateNewTextFile(const QByteArray &dir)
{
    return CreateNumbered(dir, NewTextFileName, [](const QByteArray &path) {
        // O_EXCL makes the check and the creation one step, so a file that appears in between
        // gives EEXIST instead of being opened.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return errno;
        ::close(fd);
        return 0;
    });
}

TNewItem CreateFromTemplate(const QByteArray &dir, const QByteArray &templatePath)
{
    const QString templateName = DecodeFileName(templatePath.mid(templatePath.lastIndexOf('/') + 1));
    struct stat st;
    // A missing template fails before any name is tried, with the stat errno and an empty path.
    if (::stat(templatePath.constData(), &st) != 0) return {{}, {}, errno};
    return CreateNumbered(
        dir, [&](int n) { return TemplateCopyName(templateName, n); },
        [&](const QByteArray &path) {
            // Any entry counts as taken here, even a dangling link, so the copy job starts only
            // for a free name.
            if (::lstat(path.constData(), &st) == 0) return EEXIST;
            // The copy is linked under its name only when
            // complete, and never over anything.
            TCopyJob job(QList<TCopyJob::TPair>{{templatePath, path}}, false);
            job.SetRecordUndo(false);
            int error = 0;
            bool conflict = false;
            // A conflict, meaning the name was taken between the lstat and the copy, maps to
            // EEXIST so the next number is tried. Any other question becomes its errno, or EIO
            // when it has none. Every question cancels the job.
            job.SetQuestionHandler([&](const TFileQuestion &q) {
                if (q.kind == TFileQuestionKind::fqConflict) conflict = true;
                else error = q.error ? q.error : EIO;
                return TFileAnswer::faCancel;
            });
            // Success needs both a finished run and at least one result.
            if (job.Run() && !job.Results().isEmpty()) return 0;
            return conflict ? EEXIST : (error ? error : EIO);
        });
}

QStringList TemplateFiles(const QString &templateFolder)
{
    QStringList names;
    const QByteArray folder = EncodeFileName(templateFolder);
    DIR *dir = ::opendir(folder.constData());
    if (!dir) return names;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name == "." || name == "..") continue;
        struct stat st;
        // fstatat follows links, so a link to a folder is left out too, while a broken link fails
        // the stat and stays listed.
        if (::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
        names.append(DecodeFileName(name));
    }
    ::closedir(dir);
    return names;
}

QString CreateDirTarget(const QString &base, const QString &lineIn)
{
    QString line = lineIn;
    // A trailing CR from a CR LF line is dropped before the tests, and a line of only spaces gives
    // an empty result. With base "/home/u/docs", the line "a/b" gives "/home/u/docs/a/b".
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.trimmed().isEmpty()) return {};
    if (line.startsWith(QLatin1Char('/'))) return line;
    // Only "~" alone or "~/..." is expanded, so "~/x" gives the home path followed by "/x". A line
    // such as "~user" falls through and is taken as a name under base.
    if (line == QLatin1String("~") || line.startsWith(QLatin1String("~/"))) return QDir::homePath() + line.mid(1);
    QString b = base;
    if (!b.endsWith(QLatin1Char('/'))) b += QLatin1Char('/');
    return b + line;
}

int MakeFolderPath(const QByteArray &path, QByteArray *created)
{
    if (created) created->clear();
    const QList<QByteArray> parts = path.split('/');
    // Every part is checked before anything is made, so a refused path creates nothing.
    for (const QByteArray &part : parts)
        if (part == "." || part == "..") return EINVAL;
    // A relative path is built from the current folder. Empty parts from a leading, doubled or
    // trailing slash are skipped in the loop below.
    QByteArray sofar = path.startsWith('/') ? QByteArray("/") : QByteArray();
    for (const QByteArray &part : parts) {
        if (part.isEmpty()) continue;
        if (!sofar.isEmpty() && !sofar.endsWith('/')) sofar += '/';
        sofar += part;
        if (::mkdir(sofar.constData(), 0777) == 0) {
            // Only the first level made is kept. For "/a/b/c" with "/a" already existing, *created
            // becomes "/a/b".
            if (created && created->isEmpty()) *created = sofar;
            continue;
        }
        const int err = errno;
        struct stat st;
        // A failed mkdir on an existing folder counts as made. A non-folder in the way turns
        // EEXIST into ENOTDIR, and other errors are returned as they are.
        if (::stat(sofar.constData(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return err == EEXIST ? ENOTDIR : err;
    }
    return 0;
}
