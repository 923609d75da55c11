#pragma once
// A folder monitor polled on the user-interface thread: every monitor that
// has been Active owns a non-blocking inotify descriptor, and one timer shared by
// all monitors (Interval, 2000 ms by default) reads them and raises
// OnChange for each monitor that saw a change since the last tick. The timer
// runs exactly while at least one monitor is active.
//
// Threads: user-interface thread only (no thread of its own).
//
// With IncludeSubDir the subfolders are watched as well (inotify has no
// subtree watch): they are walked when the monitor is armed, folders created
// later are added as they appear, and at most MaxSubDirWatches are watched.
// The walk happens on the interface thread, so keep IncludeSubDir for
// modest trees.

#include <QFlags>
#include <QObject>
#include <QString>

#include <unordered_map>

enum TDirMonitorFilterItem : unsigned {
    // Same values as the FILE_NOTIFY_CHANGE_* bits.
    dmfFileName = 0x1,
    dmfDirName = 0x2,
    dmfAttributes = 0x4,
    dmfSize = 0x8,
    dmfLastWrite = 0x10,
    dmfChangeSecurity = 0x100,
};
Q_DECLARE_FLAGS(TDirMonitorFilter, TDirMonitorFilterItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDirMonitorFilter)

class TDirMonitor : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString Directory READ Directory WRITE SetDirectory)
    Q_PROPERTY(bool IncludeSubDir READ IncludeSubDir WRITE SetIncludeSubDir)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
public:
    static constexpr int MaxSubDirWatches = 8192;

    explicit TDirMonitor(QObject *parent = nullptr);
    ~TDirMonitor() override;

    // Setting Active, Filter or IncludeSubDir, or Directory to another text,
    // re-arms the monitor. When the folder cannot be watched, Active turns
    // false.
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    // Empty: the process's current directory (looked up when armed).
    QString Directory() const { return FPath; }
    void SetDirectory(const QString &Value);
    TDirMonitorFilter Filter() const { return FFilter; }
    void SetFilter(TDirMonitorFilter Value);
    bool IncludeSubDir() const { return FSubDir; }
    void SetIncludeSubDir(bool Value);

    // The shared timer's interval in milliseconds (the same for every
    // monitor).
    int Interval() const;
    void SetInterval(int Value);

    // For tests and diagnostics.
    static bool TimerRunning();
    int WatchCount() const { return int(FWatchDirs.size()); }

Q_SIGNALS:
    void OnChange(QObject *Sender);
    // inotify ran out of instances or watches: the folder (or some of its
    // subfolders) is not watched. Emitted at most once per monitor.
    void watchLimitReached(QObject *Sender);

private:
    void Rearm();
    void Disarm();
    bool AddWatch(const QByteArray &dir);
    void AddSubDirs(const QByteArray &dir);
    void ReportLimit();
    bool ReadChanges();
    static void Tick();

    bool FActive = false;
    int FEventHandle = -1; // the inotify descriptor, opened at the first arming and kept until destruction
    TDirMonitorFilter FFilter = TDirMonitorFilter(dmfFileName) | dmfAttributes | dmfSize | dmfLastWrite;
    QString FPath;
    bool FSubDir = false;
    int FRootWatch = -1;
    std::unordered_map<int, QByteArray> FWatchDirs; // watch -> folder bytes
    bool FLimitReported = false;
    bool FSubDirLimitHit = false;
};
