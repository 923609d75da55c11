#pragma once
// One running instance per executable name and user.
//
// The marker is a local socket named after the executable's file name and
// the user id, in a directory only the user can reach ($XDG_RUNTIME_DIR when
// it is safe, else the first usable 0700 directory of the user among
// <temp>/brellin-<uid> and ~/.cache/brellin-<uid>: another user who creates
// the first one cannot keep the user from starting). A start that finds
// a listening socket hands its arguments to that instance and ends; a socket
// file that nobody listens on is left over from a crash and is removed.
// Instances started with "-new" (first argument, case-sensitive) or with the
// Control key held neither create nor remove the marker.
//
// Wire format, one frame per message:
//   quint32 little-endian payload length, payload = one kind byte and data.
//   'R' restore the window when minimized (no data; sent first when the
//       start had any argument)
//   'P' a path: UTF-16 little-endian code units, at most MaxTextLength
//   'F' bring the window to the foreground (no data; always sent last)
// The receiver answers every frame with the byte 0x06 after it has handled
// it; the sender waits for that answer before it sends the next frame.
//
// The receiver checks the peer's user id, drops connections that send a
// malformed frame, more than one frame's worth of data ahead of the answer,
// or stay idle too long (a peer that has sent nothing at all is dropped
// soon), and never lets a peer block the user-interface thread. A sender
// whose connection is dropped before any answer (the receiver was full)
// tries again for a few seconds before it gives up. User-interface thread only, except HandOver, which uses blocking
// calls and may run on any thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;

class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class TStartMode {
        Independent, // "-new" or Control: start without touching the marker
        Serving,     // first instance: the marker is held until destruction
        HandedOver,  // the arguments went to the running instance: exit
        Failed,      // the marker cannot be created: "起動できません"
    };

    // Dropped: the receiver closed the connection before it answered.
    enum class THandOverResult { Delivered, NoServer, Stale, Dropped, Failed };

    struct TReceiver
    {
        std::function<void(const QString &)> openPath;
        std::function<void()> restore;    // restore the window when it is minimized
        std::function<void()> foreground; // raise and activate the window
    };

    static constexpr int MaxTextLength = 512;  // characters kept of a handed-over text
    static constexpr int MaxFrameBytes = 4096; // payload cap; bigger frames drop the peer
    static constexpr int MaxConnections = 16;
    static constexpr int IdleTimeoutMs = 30000;    // a peer that stalls mid-frame is dropped
    static constexpr int SilentTimeoutMs = 2000;   // a peer that has sent nothing yet is dropped
    static constexpr int RetryMs = 10000;          // a dropped sender tries again this long
    static constexpr int AnswerTimeoutMs = 120000; // the running window may be busy opening a folder

    // exeName: the executable's file name. runtimeDir: the marker's directory;
    // empty chooses it as described above.
    explicit TSingleInstance(const QString &exeName, const QString &runtimeDir = QString(), QObject *parent = nullptr);
    ~TSingleInstance() override; // a serving instance removes its marker here

    static bool IsIndependentStart(const QStringList &args, bool controlHeld);

    // The start-up decision. Blocks while handing over.
    TStartMode Start(const QStringList &args, bool controlHeld);

    // Until a receiver is set, frames stay queued and their senders wait.
    void SetReceiver(TReceiver receiver);

    bool IsServing() const;
    QString SocketPath() const { return m_socketPath; }
    QString ErrorText() const { return m_error; }

    // The sending side: connects to socketPath and hands over args as
    // described above. *delivered counts the frames answered. Any thread.
    static THandOverResult HandOver(const QString &socketPath, const QStringList &args,
                                    int answerTimeoutMs = AnswerTimeoutMs, int *delivered = nullptr);

    // The marker's directory, created with mode 0700 when missing. Fails when
    // it exists but is not a directory of this user that only the user can
    // reach. requested empty: $XDG_RUNTIME_DIR when it passes that check,
    // else the first of the fallbacks above that does; *error then names
    // what is wrong with each.
    static bool PrepareMarkerDirectory(const QString &requested, QString *dir, QString *error);

private:
    struct TConnection;

    bool Listen();
    void OnNewConnection();
    void OnReadyRead(const std::shared_ptr<TConnection> &conn);
    void Process(const std::shared_ptr<TConnection> &conn);
    void Drop(const std::shared_ptr<TConnection> &conn);

    QString m_exeName;
    QString m_requestedDir;
    QString m_socketPath;
    QString m_error;
    QLocalServer *m_server = nullptr;
    TReceiver m_receiver;
    bool m_hasReceiver = false;
    std::map<QLocalSocket *, std::shared_ptr<TConnection>> m_connections;
};
