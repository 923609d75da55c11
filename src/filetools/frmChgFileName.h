#pragma once
// "ファイル名一括変更": renames the files selected in the file list in one go
// by the name rule (RenameRule.h). The test button fills the second column
// without touching the disk; OK renames row by row on a worker (progress and
// cancel for long batches), asking whether to go on when a row fails. The
// options live in the section [frmChgFileName] of the option file, read when
// the dialog opens and written whenever it closes.
//
// User-interface thread only.

#include "filetools/RenameRule.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

class TfrmChgFileName : public QDialog
{
    Q_OBJECT
public:
    // folder: where the files are; names: the selected items' names in
    // list order; iniFile: the option file.
    TfrmChgFileName(const QString &folder, const QStringList &names, const QString &iniFile, QWidget *parent = nullptr);

    TRenameOptions Options() const;
    void SetOptions(const TRenameOptions &options);
    // The test run: every row's new name into the second column.
    void TestRun();
    // OK: renames (or closes as Cancel when no option changes names).
    void Execute();

    static constexpr const char *kSection = "frmChgFileName";

    QTreeWidget *ListFile;
    QCheckBox *chkFileName;
    QLineEdit *edtBefore;
    QLineEdit *edtBack;
    QSpinBox *spedKeta;
    QSpinBox *spedStartNum;
    QCheckBox *chkOldFileName;
    QCheckBox *chkExt;
    QLineEdit *edtExt;
    QRadioButton *rdoChange1;
    QRadioButton *rdoChange2;
    QRadioButton *rdoChange3;
    QPushButton *btnTest;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

public Q_SLOTS:
    void done(int result) override;

private:
    void UpdateEnabled();
    void LoadSettings();
    void SaveSettings();

    QString FPath; // ends with "/"
    QStringList FNames;
    QString FIniFile;
};
