/*
 * Chooses the base folder in order of preference (environment variable, a writable executable
 * folder, the user's configuration folder) and names the option file after the executable. Every
 * folder returned ends with a slash.
 */
#include "app/BaseFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString WithSlash(QString path)
{
    // Appends the slash only when missing, so a path never ends with two.
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}
} // namespace

QString BaseFolder()
{
    const QString fromEnv = qEnvironmentVariable("BRELLIN_BASE_DIR");
    if (!fromEnv.isEmpty()) {
        const QString dir = QDir(fromEnv).absolutePath();
        QDir().mkpath(dir);
        return WithSlash(dir);
    }
    const QString exeDir = QCoreApplication::applicationDirPath();
    // The executable's folder is used only when writable and is never created.
    if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable()) return WithSlash(exeDir);
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1String("/brellin");
    QDir().mkpath(dir);
    return WithSlash(dir);
}

QString ExecutableName()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // With no known path the name is "brellin", so the option file is then brellin.ini.
    if (name.isEmpty()) name = QStringLiteral("brellin");
    return name;
}

QString OptionFileName()
{
    return ExecutableName() + QLatin1String(".ini");
}
