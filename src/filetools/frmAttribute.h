#pragma once
// "属性の変更": changes the attributes and/or the last-write time of the
// entries selected in the file list (FileAttributes.h says what each
// attribute is here), optionally of everything inside selected folders.
// The work runs on a worker with progress and cancel. The four check boxes
// live in the section [AttForm] of the option file.
//
// User-interface thread only.

#include "filetools/FileAttributes.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TfrmAttribute : public QDialog
{
    Q_OBJECT
public:
    // paths: full paths of the selected entries in list order.
    TfrmAttribute(const QStringList &paths, const QString &iniFile, QWidget *parent = nullptr);

    // The time the six fields give (invalid when they form no date and time).
    QDateTime EnteredTime() const;
    void SetEnteredTime(const QDateTime &time);
    TAttributeChange Change() const;
    // OK: changes the entries (or closes as Cancel when nothing is asked).
    void Execute();

    static constexpr const char *kSection = "AttForm";

    QListWidget *lstFile;
    QCheckBox *chkTime;
    QSpinBox *sedtYear, *sedtMonth, *sedtDay, *sedtHour, *sedtMin, *sedtSec;
    QCheckBox *chkNowTime;
    QCheckBox *chkAtt;
    QRadioButton *rdoRead1, *rdoRead2, *rdoRead3;
    QRadioButton *rdoHidden1, *rdoHidden2, *rdoHidden3;
    QRadioButton *rdoArc1, *rdoArc2, *rdoArc3;
    QRadioButton *rdoSys1, *rdoSys2, *rdoSys3;
    QCheckBox *chkSubDir;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

public Q_SLOTS:
    void done(int result) override;

private:
    void UpdateEnabled();
    void SaveSettings();

    QStringList FPaths;
    QString FIniFile;
};
