#pragma once
// A full disk, met for real: runs a program in a private mount namespace in
// which a folder is a tiny tmpfs holding copies of the files of a seed
// folder and filled to the last byte. Afterwards the files left on the
// tmpfs are copied out. Nothing leaks into the machine's mounts. Mounting
// needs root (as in CI); where it is not allowed, `mounted` stays false and
// the caller skips.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

struct FullDiskRun
{
    bool mounted = false;
    int exitCode = -1;
    QByteArray output; // standard output and error of the program
    QString files;     // folder with what the tmpfs held afterwards
};

inline FullDiskRun RunOnFullDisk(const QString &mountPoint, const QString &seed, const QString &out,
                                 const QString &program, const QStringList &args, const QProcessEnvironment &env,
                                 int timeoutMs = 120000)
{
    static const char script[] = R"(
mp=$1; seed=$2; out=$3; shift 3
mount -t tmpfs -o size=256k,mode=0700 tmpfs "$mp" || exit 90
: > "$out/.mounted"
cp -a "$seed/." "$mp/" || exit 91
dd if=/dev/zero of="$mp/.filler" bs=4096 2>/dev/null
"$@"
rc=$?
rm -f "$mp/.filler"
cp -a "$mp/." "$out/"
exit $rc
)";
    FullDiskRun run;
    run.files = out;
    QProcess shell;
    shell.setProcessEnvironment(env);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("unshare"),
                QStringList{"-m", "--propagation", "private", "sh", "-c", script, "sh", mountPoint, seed, out, program}
                    + args);
    if (!shell.waitForStarted(30000)) return run;
    shell.waitForFinished(timeoutMs);
    run.output = shell.readAll();
    run.mounted = QFile::exists(QDir(out).filePath(".mounted"));
    run.exitCode = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    return run;
}
