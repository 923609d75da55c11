#pragma once
// "階層フォルダ作成": creates many folders at once, each line of the memo
// one path, possibly several levels deep (NewItems.h has the line rule).
// The dialog stays open after creating, so lines can be corrected and
// created again; every failed line adds "作成エラー「path」" under the help
// text. The folders made by one click are one step of the undo journal.
//
// User-interface thread only.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TfrmCreateDir : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCreateDir(QWidget *parent = nullptr);

    // The folder relative lines are created in.
    void SetNowDir(const QString &dir);
    QString NowDir() const { return FNowDir; }
    // btnOK: creates every line (on a worker) and reports the failures.
    void CreateFolders();

    static QString HelpText();

    QPlainTextEdit *memDir;
    QPlainTextEdit *memErrMsg;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btnClear;
    QPushButton *btnPaste;

private:
    QString FNowDir;
};
