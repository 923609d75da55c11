/*
 * Runs the version check. Start resets the state, checks the address and sends one GET. ReadChunks
 * appends decoded text while data arrives and restarts the stall timer each time. Done ends the
 * paths that had a reply (normal finish, error, stall, size limit) by reporting either that the
 * page did not open or the verdict on the page. FReply doubles as the running flag, and clearing
 * it in Done stops a second report; finished always follows the last line.
 */
#include "about/VersionCheck.h"

#include "about/HTLabel.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// The desktop's proxy settings, except for this machine itself.
class TSystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        const QString host = query.peerHostName();
        // A host name does not parse as a QHostAddress, so only a literal loopback address or the
        // exact name "localhost" goes without a proxy.
        if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback()) return {QNetworkProxy::NoProxy};
        return systemProxyForQuery(query);
    }
};

// Failures to reach the network or the proxy, as against the page itself failing; Done uses this
// only to choose the wording of its failure line.
bool IsProxyOrNetworkFailure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownProxyError: return true;
    default: return false;
    }
}

} // namespace

TVersionCheck::TVersionCheck(QObject *parent)
    : QObject(parent), FManager(new QNetworkAccessManager(this)), FDecoder(QStringConverter::System)
{
    // The manager takes ownership of the factory.
    FManager->setProxyFactory(new TSystemProxyFactory);
    // Single shot and restarted after each chunk, so it measures silence rather than total time.
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TVersionCheck::TimedOut);
}

TVersionCheck::~TVersionCheck()
{
    // The reply is disconnected before the abort, so the finished signal the abort raises does not
    // reach Done during destruction.
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
        delete FReply;
        FReply = nullptr;
    }
}

QString TVersionCheck::VersionOfPage(const QString &page)
{
    // Everything after the marker up to the next double quote: CONTENT="X 1.2"> gives X 1.2.
    return ExtractBetween(page, Marker, QStringLiteral("\""));
}

// The lines always begin with the rule. Any text that differs from the product text counts as
// another version, since versions are compared as text and not ordered. The result is written only
// when a pointer is given.
QStringList TVersionCheck::VerdictLines(const QString &version, const QString &product, TResult *result)
{
    TResult r;
    QStringList lines{Rule};
    if (version.isEmpty()) {
        lines << QStringLiteral("サーバからバージョンが取得出来ませんでした。");
        r = vcNoVersion;
    } else if (version != product) {
        const QString stars(17, QChar(0x2605)); // ★
        lines << QStringLiteral("新しいバージョンが出ています。") << stars << version << stars;
        r = vcNewer;
    } else {
        lines << QStringLiteral("最新バージョンです。");
        r = vcLatest;
    }
    if (result) *result = r;
    return lines;
}

void TVersionCheck::Start(const QUrl &url, const QString &product)
{
    // A second Start while a reply runs is ignored.
    if (FReply) return;
    FPage.clear();
    FDecoder = QStringDecoder(QStringConverter::System);
    FRead = 0;
    FGotData = false;
    FTimedOut = false;
    FProduct = product;
    FAddress = url.toString();
    // These three lines are emitted even for an address that is then refused.
    Q_EMIT line(Rule);
    Q_EMIT line(QStringLiteral("インターネットに接続"));
    Q_EMIT line(FAddress + QStringLiteral("を開いています"));
    // Only valid http and https addresses go on; anything else ends with vcNoConnection and no
    // request is made.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        Q_EMIT line(FAddress + QStringLiteral("を開けません"));
        Q_EMIT finished(vcNoConnection);
        return;
    }
    QNetworkRequest request(url);
    // Always fetched from the network and never stored, so each check sees the page as it is now.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("hogehoge"));
    // Redirects are followed unless they go from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    FReply = FManager->get(request);
    // The reply buffers at most 64 KiB; ReadChunks drains it in pieces of 1000 bytes.
    FReply->setReadBufferSize(64 * 1024);
    connect(FReply, &QNetworkReply::readyRead, this, &TVersionCheck::ReadChunks);
    // Done ignores its argument.
    connect(FReply, &QNetworkReply::finished, this, [this] { Done(true); });
    FTimer.start(FTimeoutMs);
}

void TVersionCheck::ReadChunks()
{
    while (FReply && FReply->bytesAvailable() > 0) {
        // Each read is limited by the chunk size and by what is left of the page limit, so FRead
        // never passes kMaxPageBytes: with 500 bytes left, at most 500 are read.
        const QByteArray chunk = FReply->read(qMin<qint64>(kChunkBytes, kMaxPageBytes - FRead));
        if (chunk.isEmpty()) break;
        FGotData = true;
        FRead += chunk.size();
        // The decoder keeps a character cut at a chunk's end for the next one.
        FPage += FDecoder.decode(chunk);
        // Any data restarts the stall timer.
        FTimer.start(FTimeoutMs);
        if (FRead >= kMaxPageBytes) {
            // Far more than a version page: what was read is searched.
            FReply->disconnect(this);
            FReply->abort();
            Done(true);
            return;
        }
    }
}

void TVersionCheck::TimedOut()
{
    if (!FReply) return;
    // Marks the stall, so Done skips the final read and, when nothing came, reports the address as
    // not opened rather than as a network failure.
    FTimedOut = true;
    QNetworkReply *reply = FReply;
    reply->disconnect(this);
    reply->abort();
    Done(true);
}

void TVersionCheck::Done(bool)
{
    if (!FReply) return;
    FTimer.stop();
    QNetworkReply *reply = FReply;
    // The final drain can reach the size limit and end the check through a nested Done, which is
    // why FReply is tested again after it.
    if (!FTimedOut) ReadChunks();
    if (!FReply) return; // ReadChunks finished it
    // Cleared before any signal, so Running() is false and a finished handler can start a new
    // check; deleteLater because this may run inside the reply's own signal.
    FReply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    // A reply with a status line opened the page, whatever the status; a
    // page read up to an error or a stall is searched as far as it came.
    const bool opened = FGotData || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!opened) {
        if (!FTimedOut && IsProxyOrNetworkFailure(reply->error()))
            Q_EMIT line(QStringLiteral("インターネットに接続出来ませんでした"));
        else Q_EMIT line(FAddress + QStringLiteral("を開けません"));
        Q_EMIT finished(vcNoConnection);
        return;
    }
    // Flushing with an empty view gives out any bytes held back from a character cut at the end.
    FPage += FDecoder.decode(QByteArrayView());
    Q_EMIT line(QStringLiteral("読込み完了"));
    TResult result;
    const QStringList lines = VerdictLines(VersionOfPage(FPage), FProduct, &result);
    // The page text is dropped before the lines go out.
    FPage.clear();
    for (const QString &text : lines) Q_EMIT line(text);
    Q_EMIT finished(result);
}
