/*
 * Builds the folder-creation dialog: a path memo filled from the clipboard, a read-only message
 * memo that starts with the help text, and four buttons. CreateFolders turns each memo line into a
 * target with CreateDirTarget against the folder given to SetNowDir. It creates those targets
 * through RunOffInterfaceThread, then records what was made as one undo step and appends each
 * failure to the message memo.
 */
#include "filetools/frmCreateDir.h"

#include "filetools/FileToolsRun.h"
#include "filetools/NewItems.h"
#include "shell/FileOperation.h"
#include "util/PathText.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCreateDir::TfrmCreateDir(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCreateDir"));
    setWindowTitle(QStringLiteral("階層フォルダ作成"));
    memDir = new QPlainTextEdit;
    memDir->setObjectName(QStringLiteral("memDir"));
    memDir->setAccessibleName(QStringLiteral("作成するフォルダ"));
    memDir->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves focus instead of inserting a tab character into the paths.
    memDir->setTabChangesFocus(true);
    memErrMsg = new QPlainTextEdit;
    memErrMsg->setObjectName(QStringLiteral("memErrMsg"));
    memErrMsg->setAccessibleName(QStringLiteral("メッセージ"));
    memErrMsg->setReadOnly(true);
    memErrMsg->setTabChangesFocus(true);
    memErrMsg->setPlainText(HelpText());
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption);
        b->setObjectName(QString::fromLatin1(name));
        // With auto-default off, a focused button does not become the dialog's default button that
        // Return would press.
        b->setAutoDefault(false);
        return b;
    };
    btnOK = button("btnOK", QStringLiteral("フォルダ作成(&K)"));
    btnCancel = button("btnCancel", QStringLiteral("終了(&E)"));
    btnClear = button("btnClear", QStringLiteral("クリア(&C)"));
    btnPaste = button("btnPaste", QStringLiteral("貼り付け(&P)"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnClear);
    buttons->addWidget(btnPaste);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *top = new QVBoxLayout(this);
    top->addWidget(memDir, 3);
    top->addWidget(memErrMsg, 2);
    top->addLayout(buttons);
    resize(520, 420);

    connect(btnOK, &QPushButton::clicked, this, &TfrmCreateDir::CreateFolders);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnClear, &QPushButton::clicked, memDir, &QPlainTextEdit::clear);
    // Paste replaces the whole memo rather than inserting at the cursor, the same as the initial
    // fill below.
    connect(btnPaste, &QPushButton::clicked, this, [this] { memDir->setPlainText(QApplication::clipboard()->text()); });
    memDir->setPlainText(QApplication::clipboard()->text());
}

QString TfrmCreateDir::HelpText()
{
    return QStringLiteral("上記欄に作成するフォルダ名を入力して下さい。「.」「..」は使用できません。\n"
                          "例)\n"
                          "Dir1/Dir2\n"
                          "Dir1/Dir2/Dir3\n"
                          "/tmp/Test/DirB/DirC");
}

void TfrmCreateDir::SetNowDir(const QString &dir)
{
    FNowDir = dir;
}

void TfrmCreateDir::CreateFolders()
{
    QStringList targets;
    for (const QString &line : memDir->toPlainText().split(QLatin1Char('\n'))) {
        const QString target = CreateDirTarget(FNowDir, line);
        // An empty target means the line is skipped: it is blank or CreateDirTarget rejected it.
        if (!target.isEmpty()) targets.append(target);
    }
    // With no usable line nothing runs and no message is added.
    if (targets.isEmpty()) return;
    QStringList failed;
    TUndoRecord undo{TUndoKind::ukNewFolder, {}};
    // Disabled during the run so a second click cannot start another batch.
    btnOK->setEnabled(false);
    // The lines may name slow or dead mounts: the window keeps painting.
    RunOffInterfaceThread([&] {
        for (const QString &target : targets) {
            QByteArray created;
            // A non-zero result marks the line failed, but created is checked separately, so
            // levels made before the failure still get undo entries.
            if (MakeFolderPath(EncodeFileName(target), &created) != 0) failed.append(target);
            if (!created.isEmpty()) undo.pairs.append({QByteArray(), created});
        }
    });
    btnOK->setEnabled(true);
    if (!undo.pairs.isEmpty()) RecordUndo(undo);
    // The message memo is never cleared here, so errors from earlier clicks stay below the help
    // text.
    for (const QString &target : failed)
        memErrMsg->appendPlainText(QStringLiteral("作成エラー「") + target + QStringLiteral("」"));
}
