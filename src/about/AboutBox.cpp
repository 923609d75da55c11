#include "about/AboutBox.h"

#include "about/HTLabel.h"
#include "util/uSub.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Settings of the build (CMake cache variables BRELLIN_HOME_URL,
// BRELLIN_VERSION_URL, BRELLIN_COPYRIGHT).
#ifndef BRELLIN_HOME_URL
#define BRELLIN_HOME_URL ""
#endif
#ifndef BRELLIN_VERSION_URL
#define BRELLIN_VERSION_URL ""
#endif
#ifndef BRELLIN_COPYRIGHT
#define BRELLIN_COPYRIGHT ""
#endif
#ifndef BRELLIN_VERSION
#define BRELLIN_VERSION ""
#endif

// Twelve field names, built once on the first call and returned by reference. GetVersionString has
// answers for seven of them; the rest, such as Comments or CompanyName, give an empty string.
const QStringList &VersionFieldNames()
{
    static const QStringList names = {
        QStringLiteral("Comments"),        QStringLiteral("CompanyName"),      QStringLiteral("FileDescription"),
        QStringLiteral("FileVersion"),     QStringLiteral("InternalName"),     QStringLiteral("LegalCopyright"),
        QStringLiteral("LegalTrademarks"), QStringLiteral("OriginalFilename"), QStringLiteral("PrivateBuild"),
        QStringLiteral("ProductName"),     QStringLiteral("ProductVersion"),   QStringLiteral("SpecialBuild")};
    return names;
}

// Returns a value only when fileName resolves to the same canonical path as the running
// executable; a file that does not exist has an empty canonical path and never matches.
// ProductName and InternalName share the fixed product name, and FileVersion and ProductVersion
// share BRELLIN_VERSION.
QString GetVersionString(const QString &fileName, const QString &field)
{
    const QString self = QCoreApplication::applicationFilePath();
    if (self.isEmpty() || QFileInfo(fileName).canonicalFilePath() != QFileInfo(self).canonicalFilePath()) return {};
    if (field == QLatin1String("ProductName") || field == QLatin1String("InternalName"))
        return QStringLiteral("Brellin");
    if (field == QLatin1String("FileVersion") || field == QLatin1String("ProductVersion"))
        return QStringLiteral(BRELLIN_VERSION);
    if (field == QLatin1String("FileDescription")) return QStringLiteral("Brellin file manager");
    if (field == QLatin1String("OriginalFilename")) return QFileInfo(self).fileName();
    if (field == QLatin1String("LegalCopyright")) return QStringLiteral(BRELLIN_COPYRIGHT);
    return {};
}

// Takes the three build values; any the build left undefined arrive as empty strings, which the
// dialog treats as a part to hide.
TAboutConfig TAboutConfig::FromBuild()
{
    return {QStringLiteral(BRELLIN_HOME_URL), QStringLiteral(BRELLIN_VERSION_URL), QStringLiteral(BRELLIN_COPYRIGHT)};
}

TAboutBox::TAboutBox(QWidget *parent, const TAboutConfig &config) : QDialog(parent), FConfig(config)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    auto *layout = new QVBoxLayout(this);
    // The dialog takes its layout's size hint as a fixed size, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    const QString self = QCoreApplication::applicationFilePath();
    const QString product = GetVersionString(self, QStringLiteral("ProductName")).trimmed();
    const QString version = GetVersionString(self, QStringLiteral("FileVersion")).trimmed();

    auto *top = new QHBoxLayout;
    // With both values empty the label is a single space. Its text is also what btnCheckVerClick
    // passes to the version check.
    ProductName = new QLabel(product + QLatin1Char(' ') + version, this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    ProductName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(ProductName, 1);
    btnCheckVer = new QPushButton(QStringLiteral("最新チェック"), this);
    btnCheckVer->setObjectName(QStringLiteral("btnCheckVer"));
    btnCheckVer->setAutoDefault(false);
    btnCheckVer->setVisible(!FConfig.VersionPage.isEmpty());
    top->addWidget(btnCheckVer);
    layout->addLayout(top);

    MemoInfo = new QPlainTextEdit(this);
    MemoInfo->setObjectName(QStringLiteral("MemoInfo"));
    MemoInfo->setAccessibleName(QStringLiteral("情報"));
    MemoInfo->setReadOnly(true);
    MemoInfo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    MemoInfo->setTabChangesFocus(true);
    MemoInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // At least 44 widths of 'M' by 12 lines in the memo's own font.
    MemoInfo->setMinimumSize(MemoInfo->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 44,
                             MemoInfo->fontMetrics().lineSpacing() * 12);
    layout->addWidget(MemoInfo);

    htlblUrl = new THTLabel(this);
    htlblUrl->setObjectName(QStringLiteral("htlblUrl"));
    htlblUrl->setText(FConfig.HomePage);
    htlblUrl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    htlblUrl->setVisible(!FConfig.HomePage.isEmpty());
    layout->addWidget(htlblUrl);
    lblCopyright = new QLabel(FConfig.Copyright, this);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    lblCopyright->setVisible(!FConfig.Copyright.isEmpty());
    layout->addWidget(lblCopyright);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    bottom->addWidget(OKButton);
    layout->addLayout(bottom);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Five fixed lines come first; the version check's lines are appended after them.
    MemoInfo->clear();
    AddLine(QStringLiteral("[Product] ") + product);
    AddLine(QStringLiteral("[Version] ") + version);
    AddLine(QStringLiteral("[ComCtl32.dll] ") + QString::fromLatin1(qVersion()).trimmed());
    AddLine(QStringLiteral("[OS] ") + GetOSDescription());
    AddLine(QStringLiteral("[OSVer] ") + QString::number(OSVersionNumber()));

    Check = new TVersionCheck(this);
    connect(Check, &TVersionCheck::line, this, &TAboutBox::AddLine);
    connect(Check, &TVersionCheck::finished, this, [this](TVersionCheck::TResult result) {
        // One check per opening once the page was read; after a failed
        // connection it may be tried again.
        btnCheckVer->setEnabled(result == TVersionCheck::vcNoConnection);
    });
    connect(btnCheckVer, &QPushButton::clicked, this, &TAboutBox::btnCheckVerClick);
    OKButton->setFocus();
}

// One string per memo line, split on '\n'; an empty memo still yields one empty string.
QStringList TAboutBox::InfoLines() const
{
    return MemoInfo->toPlainText().split(QLatin1Char('\n'));
}

void TAboutBox::AddLine(const QString &text)
{
    MemoInfo->appendPlainText(text);
}

void TAboutBox::btnCheckVerClick()
{
    // Ignored when no version page is configured or a check is still running, so repeated clicks
    // never start a second check.
    if (FConfig.VersionPage.isEmpty() || Check->Running()) return;
    btnCheckVer->setEnabled(false); // until the check has ended
    Check->Start(QUrl(FConfig.VersionPage), ProductName->text());
}
