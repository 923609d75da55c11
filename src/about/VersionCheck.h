#pragma once
// The version check: one HTTP GET of the version page, never from a cache,
// read in chunks of at most 1000 bytes; the version text is the content of
// the first `<META NAME="WWWC" CONTENT="` up to the next double quote, and it
// is compared with the product text ("Brellin 0.8.0.0"). Every step is
// reported as a line of text for the About box's log.
//
// Asynchronous: Start returns at once and `finished` follows. Deleting the
// object aborts a check that is still running (nothing more is reported).
// A connection that brings no data for Timeout() milliseconds fails like a
// refused connection (before the page began) or ends the read (after).
//
// User-interface thread only.

#include <QObject>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class TVersionCheck : public QObject
{
    Q_OBJECT
public:
    enum TResult {
        vcNoConnection, // the page could not be opened: the check may be tried again
        vcNoVersion,    // read, but no version text in it
        vcLatest,       // the same version
        vcNewer,        // another version is out
    };
    Q_ENUM(TResult)

    static constexpr int kDefaultTimeoutMs = 10000;
    static constexpr int kChunkBytes = 1000;
    static constexpr qint64 kMaxPageBytes = 16 * 1024 * 1024; // a larger page is read this far
    static inline const QString Marker = QStringLiteral("<META NAME=\"WWWC\" CONTENT=\"");
    static inline const QString Rule = QStringLiteral("---------------------------------");

    explicit TVersionCheck(QObject *parent = nullptr);
    ~TVersionCheck() override;

    void SetTimeout(int ms) { FTimeoutMs = ms; }
    int Timeout() const { return FTimeoutMs; }
    bool Running() const { return FReply != nullptr; }

    // Starts reading `url`; `product` is the text the version is compared with.
    void Start(const QUrl &url, const QString &product);

    // The version text of a page; empty when the marker or its closing quote
    // is missing.
    static QString VersionOfPage(const QString &page);
    // The lines that report a version text against the product text.
    static QStringList VerdictLines(const QString &version, const QString &product, TResult *result = nullptr);

Q_SIGNALS:
    void line(const QString &text);
    void finished(TVersionCheck::TResult result);

private:
    void ReadChunks();
    void Done(bool opened);
    void TimedOut();

    QNetworkAccessManager *FManager;
    QNetworkReply *FReply = nullptr;
    QTimer FTimer;
    QStringDecoder FDecoder;
    QString FPage;
    QString FAddress;
    QString FProduct;
    qint64 FRead = 0;
    int FTimeoutMs = kDefaultTimeoutMs;
    bool FGotData = false;
    bool FTimedOut = false;
};
