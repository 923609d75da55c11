#pragma once
// "バージョン情報": the product name and version of this build, a link to
// the home page, the copyright notice, and a box of diagnostic lines
// (product, version, toolkit version, operating system). "最新チェック"
// reads the version page and tells whether another version is out; it
// runs in the background, so the box stays usable and can be closed while
// the check is running (closing ends the check). The home page and the
// version page are settings of the build; without a version page the
// check button is not shown.
//
// User-interface thread only.

#include "about/VersionCheck.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class THTLabel;

// The twelve fields a version record is looked up by.
const QStringList &VersionFieldNames();
// A field of a program file's version record: the running program's own
// record carries the build's product name and version; every other file
// has none (empty text).
QString GetVersionString(const QString &fileName, const QString &field);

struct TAboutConfig
{
    QString HomePage;    // shown as the link; empty: no link
    QString VersionPage; // read by the check; empty: no check button
    QString Copyright;
    static TAboutConfig FromBuild();
};

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr, const TAboutConfig &config = TAboutConfig::FromBuild());

    QLabel *ProductName = nullptr;
    QPushButton *btnCheckVer = nullptr;
    QPlainTextEdit *MemoInfo = nullptr;
    THTLabel *htlblUrl = nullptr;
    QLabel *lblCopyright = nullptr;
    QPushButton *OKButton = nullptr;
    TVersionCheck *Check = nullptr;

    QStringList InfoLines() const;
    void btnCheckVerClick();

private:
    void AddLine(const QString &text);
    TAboutConfig FConfig;
};
