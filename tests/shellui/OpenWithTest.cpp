// "プログラムから開く": how a desktop entry's Exec line and a file name
// become the program's arguments. A file name is always exactly one
// argument and never reaches text that a shell reads.

#include "shell/ui/ShellPopupMenu.h"

#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(OpenWith, FileNamesStayOneArgumentAndNeverBecomeShellText)
{
    const QByteArray hostile[] = {"/tmp/$(touch PWNED).txt", "/tmp/x;touch PWNED", "/tmp/a b  c.txt",
                                  "/tmp/q\"uote's `x`.txt", "/tmp/100%f.txt"};
    for (const QByteArray &path : hostile) {
        SCOPED_TRACE(path.constData());
        const QString file = QString::fromUtf8(path);
        struct Case
        {
            QString exec;
            QStringList expected;
        };
        const Case cases[] = {
            {QStringLiteral("viewer %f"), {QStringLiteral("viewer"), file}},
            {QStringLiteral("viewer --new %U"),
             {QStringLiteral("viewer"), QStringLiteral("--new"), QUrl::fromLocalFile(file).toString()}},
            {QStringLiteral("\"/opt/my app/run\" %F"), {QStringLiteral("/opt/my app/run"), file}},
            // Inside quotes a field code is not expanded: the file goes last, on its own.
            {QStringLiteral("sh -c \"app %f\""), {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("app "), file}},
            {QStringLiteral("viewer --file=%f"), {QStringLiteral("viewer"), QStringLiteral("--file="), file}},
            {QStringLiteral("viewer"), {QStringLiteral("viewer"), file}},
            {QStringLiteral("viewer %i %c 100%%"), {QStringLiteral("viewer"), QStringLiteral("100%"), file}},
            {QStringLiteral("viewer \"unclosed %f"), {}},
        };
        for (const Case &c : cases) EXPECT_EQ(ExecArguments(c.exec, path), c.expected) << c.exec.toStdString();
    }
}

// Through the real start: an entry that hands the name to a shell runs no
// command hidden in the name.
TEST(OpenWith, AShellEntryRunsNothingFromTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray file = root + "/$(touch " + root + "/PWNED).txt";
    const QByteArray done = root + "/done";
    const TOpenWithApp app{QStringLiteral("shell"), {},
                           QStringLiteral("sh -c \"echo %f; touch '") + QString::fromUtf8(done) + QStringLiteral("'\"")};
    ASSERT_TRUE(StartAppWithFile(app, file));
    struct stat st;
    for (int i = 0; i < 500 && ::stat(done.constData(), &st) != 0; ++i) QThread::msleep(10);
    EXPECT_EQ(::stat(done.constData(), &st), 0);
    EXPECT_NE(::stat((root + "/PWNED").constData(), &st), 0);
}
