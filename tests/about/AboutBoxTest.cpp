// The About box: its lines, the link label and its helpers, and the version
// check against a local HTTP server.

#include "about/AboutBox.h"
#include "about/HTLabel.h"
#include "about/VersionCheck.h"
#include "app/MainFrm.h"
#include "common/TestWait.h"
#include "util/TextFile.h"
#include "util/uSub.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The product name and version the box must show in bold, which is also the first line a screen
// reader reports.
const QString kProduct = QStringLiteral("Brellin 0.8.0.0");

TEST(AboutHelpers, ParseRGBText)
{
    const struct
    {
        const char *text;
        bool ok;
        // Expected values put the first number in the low byte, the second in the next and the
        // third above that, plus the flag 0x2000000. For example, "1,2,3" gives 0x2000000 + 1 +
        // 512 + 196608.
        TColor value;
    } cases[] = {
        {"0,0,255", true, 0x2000000 + 255 * 65536},
        {"255,0,0", true, 0x2000000 + 255},
        {"1,2,3", true, 0x2000000 + 1 + 2 * 256 + 3 * 65536},
        {" 10, 20 ,30", true, 0x2000000 + 10 + 20 * 256 + 30 * 65536},
        {"0,0", false, 0},
        {"0,0,0,0", false, 0},
        {"a,0,0", false, 0},
        {"0,0,256", false, 0}, // would spill into the flag byte
        {"", false, 0},
    };
    for (const auto &c : cases) {
        // Starting from -1 shows that a failed parse leaves the output untouched.
        TColor value = -1;
        EXPECT_EQ(ParseRGBText(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -1) << c.text;
    }
}

TEST(AboutHelpers, ExtractBetweenAndVersionOfPage)
{
    // Only the first bracketed pair counts, and an opener without a closer gives an empty text.
    EXPECT_EQ(ExtractBetween("a[b]c[d]", "[", "]"), "b");
    EXPECT_EQ(ExtractBetween("abc", "[", "]"), "");
    EXPECT_EQ(ExtractBetween("a[bc", "[", "]"), "");
    const QString marker = TVersionCheck::Marker;
    // The version is the text after the first marker up to the following quote and angle bracket.
    // A marker with no closing after it, as in the last case, gives an empty text.
    EXPECT_EQ(TVersionCheck::VersionOfPage("<html>" + marker + "Brellin 0.9.0.0\">" + marker + "x\">"),
              "Brellin 0.9.0.0");
    EXPECT_EQ(TVersionCheck::VersionOfPage("<meta name=\"wwwc\" content=\"Brellin 0.9.0.0\">"), "") << "case matters";
    EXPECT_EQ(TVersionCheck::VersionOfPage(marker + "Brellin 0.9.0.0"), "");
}

TEST(AboutHelpers, VersionStringsComeFromTheBuild)
{
    const QString self = QCoreApplication::applicationFilePath();
    // The test binary carries the version record of the build. /bin/sh has none, so its fields are
    // empty.
    EXPECT_EQ(GetVersionString(self, "ProductName"), "Brellin");
    EXPECT_EQ(GetVersionString(self, "FileVersion"), "0.8.0.0");
    EXPECT_EQ(GetVersionString(self, "SpecialBuild"), "");
    EXPECT_EQ(GetVersionString("/bin/sh", "FileVersion"), ""); // no version record
    EXPECT_EQ(VersionFieldNames().size(), 12);
}

// Registered as the desktop's URL handler, so clicks are recorded instead of opening a browser or
// mail program.
struct UrlCatcher : QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

TEST(AboutHelpers, LinksOpenThroughTheDesktop)
{
    UrlCatcher catcher;
    for (const char *scheme : {"http", "https", "mailto"}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    THTLabel label;
    QSignalSpy clicked(&label, &THTLabel::clicked);
    // The address with "@" and no scheme is expected to become a mailto URL.
    for (const char *text : {"http://example.org/brellin/", "https://example.org/", "someone@example.org"}) {
        label.setText(text);
        label.Click();
    }
    EXPECT_EQ(clicked.size(), 3);
    ASSERT_EQ(catcher.urls.size(), 3);
    EXPECT_EQ(catcher.urls[0], QUrl("http://example.org/brellin/"));
    EXPECT_EQ(catcher.urls[1], QUrl("https://example.org/")); // a web address, not mail
    EXPECT_EQ(catcher.urls[2], QUrl("mailto:someone@example.org"));
    // Enter on the focused label opens it too; the menu offers 開く and コピー.
    label.setText("http://example.org/x");
    QTest::keyClick(&label, Qt::Key_Return);
    EXPECT_EQ(catcher.urls.size(), 4);
    QMenu *menu = label.PopupMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "開く(&O)");
    EXPECT_EQ(menu->defaultAction(), menu->actions()[0]);
    EXPECT_EQ(menu->actions()[1]->text(), "コピー(&C)");
    menu->actions()[1]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "http://example.org/x");
    menu->actions()[0]->trigger();
    EXPECT_EQ(catcher.urls.size(), 5);
    // The handlers are removed again, so later tests are not routed to this catcher after it is
    // destroyed.
    for (const char *scheme : {"http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
}

TEST(AboutHelpers, LinkColoursAndUnderline)
{
    // The settings are shared by every label, so they are saved and restored to keep the other
    // tests independent.
    THTLabel::TSettings saved = THTLabel::Settings();
    THTLabel label;
    label.setText("http://example.org/");
    EXPECT_EQ(label.LinkColor(), QColor(0, 0, 255));
    EXPECT_TRUE(label.LinkUnderlined()); // UseHover "no": always underlined
    THTLabel::Settings().UseHover = "yes";
    EXPECT_FALSE(label.LinkUnderlined()); // only while hovered
    THTLabel::Settings().AColor = "10,20,30";
    EXPECT_EQ(label.LinkColor(), QColor(10, 20, 30));
    THTLabel::Settings() = saved;
}

TEST(AboutBox, ShowsProductVersionAndDiagnostics)
{
    TAboutBox box(nullptr, {"http://example.org/", "", "(C) someone"});
    EXPECT_EQ(box.windowTitle(), "バージョン情報");
    EXPECT_EQ(box.ProductName->text(), kProduct);
    EXPECT_TRUE(box.ProductName->font().bold());
    const QStringList lines = box.InfoLines();
    // There are five lines before any check. The ComCtl32.dll line reports the Qt version.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "[Product] Brellin");
    EXPECT_EQ(lines[1], "[Version] 0.8.0.0");
    EXPECT_EQ(lines[2], "[ComCtl32.dll] " + QString(qVersion()));
    EXPECT_EQ(lines[3], "[OS] " + GetOSDescription());
    EXPECT_EQ(lines[4], "[OSVer] " + QString::number(OSVersionNumber()));
    EXPECT_EQ(box.htlblUrl->text(), "http://example.org/");
    EXPECT_EQ(box.lblCopyright->text(), "(C) someone");
    box.show();
    // The check button stays hidden when no version page is configured.
    EXPECT_FALSE(box.btnCheckVer->isVisible()); // no version page set
}

// ---------------------------------------------------------------------------
// The version check against a server on 127.0.0.1

struct PageServer : QObject
{
    // Answer replies once a complete request head has arrived. Silent reads and never answers,
    // which drives the timeout and close tests.
    enum Mode { Answer, Silent };
    QTcpServer server;
    Mode mode = Answer;
    QByteArray body;
    QByteArray request;
    // QPointer turns null if a socket is deleted, which the close test accepts as the connection
    // being gone.
    QList<QPointer<QTcpSocket>> sockets;

    PageServer()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                sockets << s;
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // The request is gathered across readyRead calls, and the reply waits for the
                    // blank line that ends the head.
                    request += s->readAll();
                    if (mode != Answer || !request.contains("\r\n\r\n")) return;
                    // Content-Length and Connection: close tell the client where the body ends.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                             + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
                    s->write(body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    // listen on LocalHost picks a free port, so the tests do not clash on a fixed one.
    QString Url() const { return QString("http://127.0.0.1:%1/version.html").arg(server.serverPort()); }
};

// Wraps a version text in the upper-case meta tag the checker reads, with CRLF line ends.
QByteArray Page(const QByteArray &content)
{
    return "<html><head><title>Brellin</title>\r\n<META NAME=\"WWWC\" CONTENT=\"" + content
           + "\">\r\n</head><body>...</body></html>";
}

struct CheckRun
{
    std::unique_ptr<TAboutBox> box;
    QStringList before;
    // The lines the check added.
    QStringList Added() const { return box->InfoLines().mid(before.size()); }
};

// Creates a box with only the version page set and records its lines. It then clicks the check
// button, expects the button to be disabled at once, and waits up to 60 s for finished.
CheckRun RunCheck(const QString &url, int timeoutMs = TVersionCheck::kDefaultTimeoutMs)
{
    CheckRun run;
    run.box = std::make_unique<TAboutBox>(nullptr, TAboutConfig{"", url, ""});
    run.box->Check->SetTimeout(timeoutMs);
    // The lines from before the click are kept, so Added() returns only what the check wrote.
    run.before = run.box->InfoLines();
    run.box->show();
    EXPECT_TRUE(run.box->btnCheckVer->isVisible());
    EXPECT_TRUE(run.box->btnCheckVer->isEnabled());
    QSignalSpy done(run.box->Check, &TVersionCheck::finished);
    run.box->btnCheckVer->click();
    EXPECT_FALSE(run.box->btnCheckVer->isEnabled()); // while it runs
    EXPECT_TRUE(WaitUntil([&] { return done.size() == 1; }, 60000));
    return run;
}

// The first three lines every check adds: the rule, a connecting message and the URL being opened.
QStringList Head(const QString &url)
{
    return {TVersionCheck::Rule, "インターネットに接続", url + "を開いています"};
}

TEST(VersionCheck, PagesWithAndWithoutAVersion)
{
    // The report frames a version that differs from the build's between two rows of 17
    // QChar(0x2605).
    const QString stars(17, QChar(0x2605));
    const struct
    {
        const char *name;
        QByteArray body;
        QStringList verdict;
    } cases[] = {
        {"equal", Page("Brellin 0.8.0.0"), {"最新バージョンです。"}},
        {"older", Page("Brellin 0.7.9.0"), {"新しいバージョンが出ています。", stars, "Brellin 0.7.9.0", stars}},
        {"newer", Page("Brellin 0.9.0.0"), {"新しいバージョンが出ています。", stars, "Brellin 0.9.0.0", stars}},
        {"missing", "<html><body>no version here</body></html>", {"サーバからバージョンが取得出来ませんでした。"}},
        {"no closing quote",
         "<META NAME=\"WWWC\" CONTENT=\"Brellin 0.8.0.0>",
         {"サーバからバージョンが取得出来ませんでした。"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case, so request holds only this case's request.
        PageServer server;
        server.body = c.body;
        CheckRun run = RunCheck(server.Url());
        EXPECT_EQ(run.Added(), Head(server.Url()) + QStringList({"読込み完了", TVersionCheck::Rule}) + c.verdict);
        // After a completed check the button stays disabled, unlike after a failure.
        EXPECT_FALSE(run.box->btnCheckVer->isEnabled()); // one check per opening
        EXPECT_TRUE(server.request.startsWith("GET /version.html HTTP/1.1\r\n"));
        EXPECT_TRUE(server.request.contains("User-Agent: hogehoge\r\n"));
    }
}

// A body of 10 MB is read in chunks while the box stays usable; the marker
// at its end is found, and a character cut between two chunks survives.
TEST(VersionCheck, LargePageIsReadInChunks)
{
    PageServer server;
    QByteArray filler(10 * 1024 * 1024, 'x');
    // replace(i - 1, 3, ...) overwrites three filler bytes with three bytes, so the body keeps its
    // 10 MiB size while the character recurs every 1000 bytes.
    for (int i = 999; i < filler.size() - 4; i += 1000) filler.replace(i - 1, 3, "\xe3\x81\x82"); // "あ" across chunks
    server.body = filler + Page("Brellin 0.8.0.0");
    std::unique_ptr<TAboutBox> box = std::make_unique<TAboutBox>(nullptr, TAboutConfig{"", server.Url(), ""});
    box->show();
    QSignalSpy done(box->Check, &TVersionCheck::finished);
    QSignalSpy lines(box->Check, &TVersionCheck::line);
    // The ticker counts only while the event loop runs during the download, which shows the read
    // does not block it.
    int turns = 0; // the event loop keeps turning while the page arrives
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(1);
    box->btnCheckVer->click();
    ASSERT_TRUE(WaitUntil([&] { return done.size() == 1; }, 60000));
    EXPECT_GT(turns, 0);
    // finished carries a TVersionCheck::TResult. It must be vcLatest here, since the page names
    // the build's own version.
    EXPECT_EQ(done.first().first().value<TVersionCheck::TResult>(), TVersionCheck::vcLatest);
    EXPECT_EQ(box->InfoLines().last(), "最新バージョンです。");
}

TEST(VersionCheck, ServerThatNeverAnswersTimesOutLikeAFailedConnection)
{
    PageServer server;
    server.mode = PageServer::Silent;
    // A 300 ms timeout against a silent server gives the same single failure line as a refused
    // connection, and the button is enabled again.
    CheckRun run = RunCheck(server.Url(), 300);
    EXPECT_EQ(run.Added(), Head(server.Url()) + QStringList{server.Url() + "を開けません"});
    EXPECT_TRUE(run.box->btnCheckVer->isEnabled()); // may be tried again
    EXPECT_FALSE(run.box->Check->Running());
}

TEST(VersionCheck, RefusedConnection)
{
    QString url;
    {
        // The server is destroyed at the end of the block, so nothing listens on its port any more
        // and the connection is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        url = QString("http://127.0.0.1:%1/version.html").arg(closed.serverPort());
    }
    CheckRun run = RunCheck(url);
    EXPECT_EQ(run.Added(), Head(url) + QStringList{url + "を開けません"});
    EXPECT_TRUE(run.box->btnCheckVer->isEnabled());
}

// Closing the box during a check ends the check: nothing is reported
// afterwards and the server sees the connection go.
TEST(VersionCheck, ClosingTheBoxEndsTheCheck)
{
    PageServer server;
    server.mode = PageServer::Silent;
    auto box = std::make_unique<TAboutBox>(nullptr, TAboutConfig{"", server.Url(), ""});
    box->show();
    box->btnCheckVer->click();
    // Waiting for the full request head puts the check in the middle of waiting for a reply that
    // never comes.
    ASSERT_TRUE(WaitUntil([&] { return server.request.contains("\r\n\r\n"); }, 20000));
    ASSERT_TRUE(box->Check->Running());
    QPointer<TVersionCheck> check = box->Check;
    box->OKButton->click();
    EXPECT_EQ(box->result(), QDialog::Accepted);
    // Destroying the box must also destroy its check object, which the QPointer confirms by
    // turning null.
    box.reset();
    EXPECT_TRUE(check.isNull());
    ASSERT_FALSE(server.sockets.isEmpty());
    EXPECT_TRUE(WaitUntil(
        [&] { return !server.sockets[0] || server.sockets[0]->state() == QAbstractSocket::UnconnectedState; }, 20000));
}

// The command "バージョン情報" of the main window opens the box; a screen
// reader reads the product, version and OS lines from it.
TEST(AboutBox, MainWindowCommandShowsTheBox)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // The main form gets a temporary base folder whose DirList.ini names only the home folder, so
    // it starts from a known folder list.
    ASSERT_TRUE(WriteListFile(base.path() + "/DirList.ini", {QDir::homePath()}));
    TMainForm form(base.path() + "/", {});
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return form.m_bCreate; }));
    QAction *about = form.FindCommand("mnuFileAbout");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->text(), "バージョン情報(&V)");
    ASSERT_TRUE(about->isEnabled());
    QStringList lines;
    QString title;
    QTimer poll;
    poll.setInterval(10);
    // The box is modal, so trigger() does not return until it closes. This timer runs inside the
    // box's event loop, reads the dialog through the accessibility interfaces and then clicks OK.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<TAboutBox *>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(box);
        title = dialog->text(QAccessible::Name);
        QAccessibleInterface *memo = QAccessible::queryAccessibleInterface(box->MemoInfo);
        ASSERT_TRUE(memo && memo->textInterface());
        QAccessibleTextInterface *text = memo->textInterface();
        lines = text->text(0, text->characterCount()).split('\n');
        QAccessibleInterface *product = QAccessible::queryAccessibleInterface(box->ProductName);
        // The product label's accessible name is put first, so lines[0] is the product and the
        // memo lines follow it.
        lines.prepend(product->text(QAccessible::Name));
        box->OKButton->click();
    });
    poll.start();
    about->trigger();
    poll.stop();
    EXPECT_EQ(title, "バージョン情報");
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], kProduct);
    EXPECT_EQ(lines[1], "[Product] Brellin");
    EXPECT_EQ(lines[2], "[Version] 0.8.0.0");
    // lines[3] is the ComCtl32.dll line, whose value depends on the Qt version and is not checked.
    EXPECT_TRUE(lines[4].startsWith("[OS] Linux")) << qPrintable(lines[4]);
}

} // namespace

#include "AboutBoxTest.moc"
