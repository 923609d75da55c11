/*
 * Builds the conflict question dialog: the message, one box each for the source and the existing
 * target, an apply-to-all check box and four answer buttons. Each button carries a pair of
 * answers, and Choose picks the single or the all variant by the check box before accepting. Ask
 * runs the dialog modally and returns FAnswer, which stays faCancel when the window closes without
 * a button.
 */
#include "shell/ui/FileConflictDialog.h"

#include "shell/ui/FileProgressDialog.h"
#include "util/PathText.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QGroupBox *EntryBox(const QString &title, const QByteArray &path, bool dir, qint64 size, const QDateTime &time,
                    QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *form = new QFormLayout(box);
    auto *name = new QLabel(DecodeFileName(path), box);
    // Plain text, so a file name containing markup is shown literally.
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    form->addRow(QStringLiteral("場所:"), name);
    form->addRow(QStringLiteral("種類:"),
                 new QLabel(dir ? QStringLiteral("フォルダ") : QStringLiteral("ファイル"), box));
    // A negative size means unknown and leaves the row out; an invalid time likewise leaves out
    // the date row.
    if (size >= 0) form->addRow(QStringLiteral("サイズ:"), new QLabel(TfrmFileProgress::SizeText(size), box));
    if (time.isValid())
        form->addRow(QStringLiteral("更新日時:"),
                     new QLabel(QLocale::system().toString(time, QLocale::ShortFormat), box));
    return box;
}

} // namespace

TfrmFileConflict::TfrmFileConflict(const TFileQuestion &q, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFileConflict"));
    setWindowTitle(QStringLiteral("名前の競合"));
    auto *layout = new QVBoxLayout(this);
    auto *message = new QLabel(q.message, this);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);
    layout->addWidget(EntryBox(QStringLiteral("置き換える項目 (コピー元)"), q.source, q.sourceIsDir, q.sourceSize,
                               q.sourceTime, this));
    layout->addWidget(
        EntryBox(QStringLiteral("既にある項目"), q.target, q.targetIsDir, q.targetSize, q.targetTime, this));
    chkApplyAll = new QCheckBox(QStringLiteral("以降のすべての競合に適用する(&A)"), this);
    chkApplyAll->setObjectName(QStringLiteral("chkApplyAll"));
    layout->addWidget(chkApplyAll);
    auto *buttons = new QDialogButtonBox(this);
    // When both entries are folders the overwrite button gets the merge caption; the answer values
    // stay the same.
    const bool merge = q.sourceIsDir && q.targetIsDir;
    auto add = [&](const QString &name, const QString &text, TFileAnswer one, TFileAnswer all) {
        QPushButton *b = buttons->addButton(text, QDialogButtonBox::ActionRole);
        b->setObjectName(name);
        // The answer pair is captured by value; the check box is read only when the button is
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, one, all] { Choose(one, all); });
        return b;
    };
    add(QStringLiteral("btnOverwrite"), merge ? QStringLiteral("統合(&O)") : QStringLiteral("上書き(&O)"),
        TFileAnswer::faOverwrite, TFileAnswer::faOverwriteAll);
    add(QStringLiteral("btnSkip"), QStringLiteral("スキップ(&S)"), TFileAnswer::faSkip, TFileAnswer::faSkipAll)
        ->setDefault(true);
    add(QStringLiteral("btnKeepBoth"), QStringLiteral("両方とも残す(&K)"), TFileAnswer::faKeepBoth,
        TFileAnswer::faKeepBothAll);
    // Cancel has no all-variant, so both slots hold faCancel.
    add(QStringLiteral("btnCancel"), QStringLiteral("キャンセル"), TFileAnswer::faCancel, TFileAnswer::faCancel);
    layout->addWidget(buttons);
}

void TfrmFileConflict::Choose(TFileAnswer one, TFileAnswer all)
{
    FAnswer = chkApplyAll->isChecked() ? all : one;
    // accept() ends the exec() in Ask.
    accept();
}

TFileAnswer TfrmFileConflict::Ask(QWidget *parent, const TFileQuestion &question)
{
    TfrmFileConflict dialog(question, parent);
    dialog.exec();
    return dialog.Answer();
}
