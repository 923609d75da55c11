/*
 * Decides at start-up whether this process serves, hands its arguments to an instance that is
 * already running, or runs on its own, using a local socket in a user-private directory as the
 * marker. Start prepares the directory and probes the socket, then either sends with HandOver
 * (blocking) or becomes the server with Listen. A serving instance takes peers in OnNewConnection
 * and collects their bytes in a TConnection through OnReadyRead. Process then cuts length-prefixed
 * frames, calls the receiver's callbacks and answers each frame with one byte. Drop is the one way
 * a connection ends, and frames wait until SetReceiver has run.
 */
#include "app/SingleInstance.h"

#include "util/PathText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kAnswer = 0x06;
constexpr char kRestore = 'R';
constexpr char kPath = 'P';
constexpr char kForeground = 'F';
constexpr int kConnectTimeoutMs = 5000;
constexpr int kLockTimeoutMs = 10000;

// The 4-byte little-endian length counts the kind byte plus the data; for example Frame('P', 6
// data bytes) stores length 7 and is 4 + 1 + 6 = 11 bytes long.
QByteArray Frame(char kind, const QByteArray &data = QByteArray())
{
    QByteArray frame(4, '\0');
    qToLittleEndian<quint32>(quint32(data.size() + 1), frame.data());
    frame += kind;
    frame += data;
    return frame;
}

// lstat does not follow links, so a symbolic link fails as "not a directory". The directory passes
// only when the current user owns it and no group or other permission bit is set (mode & 0077 ==
// 0); otherwise *why gets the reason.
bool IsPrivateDirectory(const QByteArray &path, QString *why)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("not a directory");
        return false;
    }
    if (st.st_uid != ::getuid()) {
        *why = QStringLiteral("owned by another user");
        return false;
    }
    if ((st.st_mode & 0077) != 0) {
        *why = QStringLiteral("reachable by other users");
        return false;
    }
    return true;
}

// A left-over socket is removed only when it is a socket of this user.
bool RemoveStaleSocket(const QString &path)
{
    // The name is turned into its file-system bytes once and used for both the check and the
    // unlink.
    const QByteArray bytes = EncodeFileName(path);
    struct stat st;
    // A path that does not exist counts as removed; any other lstat failure is a failure.
    if (::lstat(bytes.constData(), &st) != 0) return errno == ENOENT;
    // A regular file, a directory or another user's socket with that name is never unlinked.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return false;
    // ENOENT after unlink means the file disappeared in between, which is treated as success too.
    return ::unlink(bytes.constData()) == 0 || errno == ENOENT;
}

// The kernel reports the peer's credentials through SO_PEERCRED; no descriptor, a failing call or
// a short result all count as a foreign peer.
bool PeerIsThisUser(const QLocalSocket *socket)
{
    struct ucred cred;
    socklen_t len = sizeof(cred);
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred)) return false;
    return cred.uid == ::getuid();
}

} // namespace

// Per-peer state shared through shared_ptr; the signal lambdas hold only weak_ptr, so once Drop
// erases it from the map they stop. The QPointer reads null after the socket is deleted.
struct TSingleInstance::TConnection
{
    QPointer<QLocalSocket> socket;
    // Received bytes not yet consumed as a whole frame.
    QByteArray buffer;
    QTimer *idle = nullptr; // child of the socket
    bool busy = false;      // a frame is being handled (the handler may run a nested loop)
    // Set once, by Drop or the destructor; each path checks it so a connection dropped inside a
    // nested event loop is neither read nor answered.
    bool dropped = false;
};

TSingleInstance::TSingleInstance(const QString &exeName, const QString &runtimeDir, QObject *parent)
    : QObject(parent), m_exeName(exeName), m_requestedDir(runtimeDir)
{}

TSingleInstance::~TSingleInstance()
{
    // Each connection is marked dropped before its abort, so a Drop reached from a signal during
    // abort returns at once and leaves the map being iterated alone.
    for (auto &[socket, conn] : m_connections) {
        conn->dropped = true;
        if (conn->socket) conn->socket->abort();
    }
    m_connections.clear();
    if (m_server) m_server->close(); // removes the socket file
}

bool TSingleInstance::IsIndependentStart(const QStringList &args, bool controlHeld)
{
    // Only the first argument is compared, case-sensitively; "-new" in any later place is an
    // ordinary argument.
    return controlHeld || (!args.isEmpty() && args.first() == QLatin1StringView("-new"));
}

bool TSingleInstance::IsServing() const
{
    return m_server && m_server->isListening();
}

namespace {

// The directory, created when missing, if it is private to the user.
bool UsePrivateDirectory(const QString &path, QString *why)
{
    // mkdir uses mode 0700, which the umask can only narrow. An existing entry (EEXIST) is
    // accepted here and judged by IsPrivateDirectory instead.
    const QByteArray bytes = EncodeFileName(path);
    if (::mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return IsPrivateDirectory(bytes, why);
}

} // namespace

// A requested directory is the only candidate and must pass the same check. Otherwise
// XDG_RUNTIME_DIR is used as it is, never created, and only when it is absolute and private.
bool TSingleInstance::PrepareMarkerDirectory(const QString &requested, QString *dir, QString *error)
{
    QString why;
    QStringList candidates{requested};
    if (requested.isEmpty()) {
        const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
        // An empty or relative value is skipped.
        if (xdg.startsWith('/') && IsPrivateDirectory(xdg, &why)) {
            *dir = DecodeFileName(xdg);
            return true;
        }
        // The shared temporary folder first; the user's own cache folder,
        // where no other user can put anything, when someone took that name.
        const QString name = QStringLiteral("/brellin-%1").arg(::getuid());
        // For uid 1000 the name is "/brellin-1000", so the first candidate is <temp>/brellin-1000.
        candidates = {QDir::tempPath() + name};
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        // The cache candidate is added only when its location is absolute and can be created.
        if (cache.startsWith(u'/') && QDir().mkpath(cache)) candidates.append(cache + name);
    }
    QStringList problems;
    for (const QString &path : candidates) {
        if (UsePrivateDirectory(path, &why)) {
            *dir = path;
            return true;
        }
        // Each rejected candidate adds one "path: reason" line; the lines are joined with "\r\n",
        // the line break MsgBox understands.
        problems.append(QStringLiteral("%1: %2").arg(path, why));
    }
    *error = problems.join(QStringLiteral("\r\n"));
    return false;
}

TSingleInstance::TStartMode TSingleInstance::Start(const QStringList &args, bool controlHeld)
{
    // An independent start returns before any directory, lock or socket is touched.
    if (IsIndependentStart(args, controlHeld)) return TStartMode::Independent;

    QString dir;
    if (!PrepareMarkerDirectory(m_requestedDir, &dir, &m_error)) return TStartMode::Failed;
    // For exeName "app" and uid 1000 this gives <dir>/app.1000.
    m_socketPath = dir + u'/' + m_exeName + u'.' + QString::number(::getuid());

    // Two starts at the same moment must not both decide the marker is stale.
    QLockFile lock(m_socketPath + QStringLiteral(".lock"));
    // If the lock cannot be had within kLockTimeoutMs, the start goes on without it; locked
    // records whether unlocking and relocking apply.
    const bool locked = lock.tryLock(kLockTimeoutMs);

    // A receiver that is full drops new peers; it takes them again once the
    // silent ones are gone, so a dropped start tries again for a while.
    const QDeadlineTimer retryUntil(RetryMs);
    // retryUntil bounds the retries after a refused hand-over. The second pass follows a server
    // that vanished between probe and hand-over; refused retries decrement attempt, so only the
    // deadline ends them.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int delivered = 0;
        THandOverResult r = THandOverResult::Failed;
        {
            // The probe only classifies the socket and is aborted; HandOver opens its own
            // connection.
            QLocalSocket probe;
            probe.connectToServer(m_socketPath);
            if (probe.waitForConnected(kConnectTimeoutMs)) {
                r = THandOverResult::Delivered;
            } else if (probe.error() == QLocalSocket::ServerNotFoundError) {
                r = THandOverResult::NoServer;
            } else if (probe.error() == QLocalSocket::ConnectionRefusedError) {
                r = THandOverResult::Stale;
            } else {
                m_error = probe.errorString();
            }
            // Errors other than the two below, such as a timeout, keep Qt's message and end as
            // Failed further down.
            probe.abort();
        }
        if (r == THandOverResult::Delivered) {
            // Someone is listening: let other starters go on while we talk.
            if (locked) lock.unlock();
            // The lock is released first because a hand-over may wait up to AnswerTimeoutMs for
            // the busy window.
            r = HandOver(m_socketPath, args, AnswerTimeoutMs, &delivered);
            if (r == THandOverResult::Delivered) return TStartMode::HandedOver;
            // Dropped with nothing answered means the server refused this peer (full or silent too
            // long); wait 200 ms and try again until RetryMs has passed.
            if (r == THandOverResult::Dropped && delivered == 0 && !retryUntil.hasExpired()) {
                QThread::msleep(200);
                --attempt;
                // Relocking before the next probe keeps the stale-marker decision exclusive again.
                if (locked && !lock.tryLock(kLockTimeoutMs)) return TStartMode::Failed;
                continue;
            }
            // The instance went away before anything arrived: try again.
            if (delivered > 0 || r == THandOverResult::Failed || r == THandOverResult::Dropped) {
                // Once any frame was answered, a retry would hand over the arguments twice, so
                // partial delivery ends the start.
                m_error = QStringLiteral("the running instance does not answer");
                return TStartMode::Failed;
            }
            // NoServer or Stale from HandOver: the server went away before anything arrived, so
            // the second pass probes again under the lock.
            if (locked && !lock.tryLock(kLockTimeoutMs)) return TStartMode::Failed;
            continue;
        }
        // A socket file that refuses connections is removed, but only when it is a socket of this
        // user.
        if (r == THandOverResult::Stale && !RemoveStaleSocket(m_socketPath)) {
            m_error = QStringLiteral("%1: cannot remove the stale marker").arg(m_socketPath);
            return TStartMode::Failed;
        }
        if (r == THandOverResult::Failed) return TStartMode::Failed;
        // NoServer, or a stale marker just removed: this process becomes the server.
        return Listen() ? TStartMode::Serving : TStartMode::Failed;
    }
    // Reached only when the second pass also ended in continue.
    return TStartMode::Failed;
}

bool TSingleInstance::Listen()
{
    // The server is parented to this object and deleted on failure, so m_server stays null and
    // IsServing stays false.
    auto *server = new QLocalServer(this);
    // The directory already keeps other users out; the socket keeps the
    // umask's mode (Qt's access options would rename over an existing path).
    server->setSocketOptions(QLocalServer::NoOptions);
    // Caps the queue of connections not yet taken by OnNewConnection.
    server->setMaxPendingConnections(MaxConnections);
    if (!server->listen(m_socketPath)) {
        m_error = server->errorString();
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
    return true;
}

void TSingleInstance::SetReceiver(TReceiver receiver)
{
    m_receiver = std::move(receiver);
    m_hasReceiver = true;
    // Frames that arrived before the window existed.
    std::vector<std::shared_ptr<TConnection>> pending;
    // Copied first because Process can Drop a connection, which erases it from m_connections
    // during the loop.
    for (auto &[socket, conn] : m_connections) pending.push_back(conn);
    for (const auto &conn : pending) Process(conn);
}

void TSingleInstance::OnNewConnection()
{
    // Drains every pending connection, since one signal may stand for several.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // A peer beyond MaxConnections or of another user is aborted at once; a sender of this
        // user sees Dropped with nothing delivered and retries.
        if (int(m_connections.size()) >= MaxConnections || !PeerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto conn = std::make_shared<TConnection>();
        conn->socket = socket;
        // Parented to the socket, so the timer is deleted together with it.
        conn->idle = new QTimer(socket);
        conn->idle->setSingleShot(true);
        // Starts at the short SilentTimeoutMs; OnReadyRead switches to IdleTimeoutMs once bytes
        // arrive.
        conn->idle->setInterval(SilentTimeoutMs);
        m_connections[socket] = conn;
        std::weak_ptr<TConnection> weak = conn;
        connect(socket, &QLocalSocket::readyRead, this, [this, weak] {
            if (auto c = weak.lock()) OnReadyRead(c);
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, weak] {
            if (auto c = weak.lock()) Drop(c);
        });
        connect(conn->idle, &QTimer::timeout, this, [this, weak] {
            auto c = weak.lock();
            if (!c) return;
            // While a frame's callback runs, possibly inside a nested loop, the timer is restarted
            // instead of dropping the peer mid-frame.
            if (c->busy) c->idle->start();
            else Drop(c);
        });
        conn->idle->start();
        // Bytes that arrived before readyRead was connected would otherwise wait for the next
        // signal.
        if (socket->bytesAvailable() > 0) OnReadyRead(conn);
    }
}

void TSingleInstance::OnReadyRead(const std::shared_ptr<TConnection> &conn)
{
    if (conn->dropped || !conn->socket) return;
    conn->buffer += conn->socket->readAll();
    // Any received byte switches to the longer interval, and every read restarts the timer.
    if (!conn->buffer.isEmpty()) conn->idle->setInterval(IdleTimeoutMs);
    conn->idle->start();
    // A sender waits for each answer, so more than one frame ahead is abuse.
    if (conn->buffer.size() > 4 + MaxFrameBytes) {
        Drop(conn);
        return;
    }
    Process(conn);
}

void TSingleInstance::Process(const std::shared_ptr<TConnection> &conn)
{
    // Returns while a callback is running, or before a receiver exists; the bytes stay buffered
    // and SetReceiver or the next read processes them.
    if (conn->busy || !m_hasReceiver) return;
    while (!conn->dropped && conn->socket && conn->buffer.size() >= 4) {
        const quint32 length = qFromLittleEndian<quint32>(conn->buffer.constData());
        // Length 0 has no kind byte; above MaxFrameBytes is beyond the cap.
        if (length < 1 || length > quint32(MaxFrameBytes)) {
            Drop(conn);
            return;
        }
        // An incomplete frame waits for more bytes.
        if (quint32(conn->buffer.size()) < 4 + length) return;
        const char kind = conn->buffer.at(4);
        // For length 7 the kind is at index 4, the data is bytes 5 to 10, and 11 bytes are
        // removed.
        const QByteArray data = conn->buffer.mid(5, qsizetype(length) - 1);
        conn->buffer.remove(0, 4 + qsizetype(length));

        const bool plain = data.isEmpty();
        // Path data must be whole 2-byte units, restore and foreground must carry none, and any
        // other kind byte drops the peer.
        if ((kind == kPath && data.size() % 2 != 0) || ((kind == kRestore || kind == kForeground) && !plain)
            || (kind != kPath && kind != kRestore && kind != kForeground)) {
            Drop(conn);
            return;
        }
        // busy keeps a nested event loop inside the callback from starting another frame of this
        // connection and keeps the idle timer from dropping it.
        conn->busy = true;
        if (kind == kPath) {
            QString text(reinterpret_cast<const QChar *>(data.constData()), data.size() / 2);
            // Each unit is converted from little-endian in place, so the result is the same on
            // either host byte order.
            for (QChar &c : text) c = QChar(qFromLittleEndian(c.unicode()));
            // The text ends at the first NUL, then is cut to MaxTextLength characters.
            const qsizetype nul = text.indexOf(QChar(0));
            if (nul >= 0) text.truncate(nul);
            text.truncate(MaxTextLength);
            if (m_receiver.openPath) m_receiver.openPath(text);
        } else if (kind == kRestore) {
            if (m_receiver.restore) m_receiver.restore();
        } else if (m_receiver.foreground) {
            m_receiver.foreground();
        }
        conn->busy = false;
        // The callback may have dropped the connection in a nested loop; then no answer is
        // written.
        if (conn->dropped || !conn->socket) return;
        // The answer follows the callback's return, and the sender sends its next frame only after
        // reading it.
        conn->socket->write(&kAnswer, 1);
        conn->socket->flush();
    }
}

// Calling it again does nothing. It erases the map entry, disconnects this object's slots so no
// lambda runs again, and uses deleteLater because Drop may be running inside the socket's own
// signal.
void TSingleInstance::Drop(const std::shared_ptr<TConnection> &conn)
{
    if (conn->dropped) return;
    conn->dropped = true;
    if (QLocalSocket *socket = conn->socket) {
        m_connections.erase(socket);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

TSingleInstance::THandOverResult TSingleInstance::HandOver(const QString &socketPath, const QStringList &args,
                                                           int answerTimeoutMs, int *delivered)
{
    // Connect failures are sorted as in Start's probe. Frames: 'R' only when args is not empty,
    // one 'P' per non-empty argument, 'F' always last; args {"/a", ""} give R, P("/a"), F.
    if (delivered) *delivered = 0;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        switch (socket.error()) {
        case QLocalSocket::ServerNotFoundError: return THandOverResult::NoServer;
        case QLocalSocket::ConnectionRefusedError: return THandOverResult::Stale;
        default: return THandOverResult::Failed;
        }
    }

    std::vector<QByteArray> frames;
    if (!args.isEmpty()) frames.push_back(Frame(kRestore));
    for (const QString &arg : args) {
        if (arg.isEmpty()) continue;
        // The receiver keeps MaxTextLength characters; sending more is waste.
        const QString text = arg.left(MaxTextLength);
        // Two bytes per UTF-16 unit, little-endian: "/a" becomes 4 data bytes and a frame of
        // length 5.
        QByteArray data(text.size() * 2, '\0');
        for (qsizetype i = 0; i < text.size(); ++i) qToLittleEndian<quint16>(text.at(i).unicode(), data.data() + 2 * i);
        frames.push_back(Frame(kPath, data));
    }
    frames.push_back(Frame(kForeground));

    // Still connected means a timeout or write error (Failed); a closed connection means the
    // receiver dropped it (Dropped).
    const auto failure = [&socket] {
        return socket.state() == QLocalSocket::ConnectedState ? THandOverResult::Failed : THandOverResult::Dropped;
    };
    for (const QByteArray &frame : frames) {
        socket.write(frame);
        // One deadline covers both writing the frame and waiting for its answer.
        const QDeadlineTimer deadline(answerTimeoutMs);
        while (socket.bytesToWrite() > 0) {
            // The wait is at least 1 ms, so a nearly spent deadline still gives one short wait
            // before the next check.
            if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) return failure();
        }
        while (socket.bytesAvailable() < 1) {
            if (deadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState) return failure();
            socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
        char answer = 0;
        // Any byte other than kAnswer is Failed.
        if (socket.read(&answer, 1) != 1 || answer != kAnswer) return THandOverResult::Failed;
        // Start uses this count to tell whether the running instance has acted on any frame yet.
        if (delivered) ++*delivered;
    }
    socket.disconnectFromServer();
    return THandOverResult::Delivered;
}
