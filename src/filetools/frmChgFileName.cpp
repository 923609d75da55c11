/*
 * Builds the batch-rename dialog in code: the list on the left shows the old names and the right
 * side the rename rule. LoadSettings fills the fields from the option file, and Options reads them
 * back into a TRenameOptions. TestRun and Execute both pass each row's name and row number through
 * BuildNewName, so the preview shows what OK would do. Execute hands the old and new names of
 * every row to a TBatchRenameJob run with progress. done saves the fields whichever way the dialog
 * closes.
 */
#include "filetools/frmChgFileName.h"

#include "filetools/BatchRenameJob.h"
#include "filetools/FileToolsRun.h"
#include "util/IniFile.h"
#include "util/PathText.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Sets the object name and returns the widget itself, so creating and naming fit in one
// expression.
template <class T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel *BuddyLabel(const QString &caption, QWidget *buddy)
{
    auto *label = new QLabel(caption);
    label->setBuddy(buddy);
    // The accessible name is the caption without its mnemonic marker "&".
    buddy->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    return label;
}

} // namespace

TfrmChgFileName::TfrmChgFileName(const QString &folder, const QStringList &names, const QString &iniFile,
                                 QWidget *parent)
    : QDialog(parent), FPath(folder), FNames(names), FIniFile(iniFile)
{
    // FPath keeps a trailing slash here. Execute removes it again, except for the root "/".
    if (!FPath.endsWith(QLatin1Char('/'))) FPath += QLatin1Char('/');
    setObjectName(QStringLiteral("frmChgFileName"));
    setWindowTitle(QStringLiteral("ファイル名一括変更"));

    ListFile = Named(new QTreeWidget, "ListFile");
    ListFile->setAccessibleName(QStringLiteral("ファイル一覧"));
    ListFile->setColumnCount(2);
    ListFile->setHeaderLabels({QStringLiteral("元ファイル名"), QStringLiteral("変更後ファイル名")});
    ListFile->setRootIsDecorated(false);
    ListFile->setUniformRowHeights(true);
    ListFile->setSelectionMode(QAbstractItemView::NoSelection);
    ListFile->header()->setSectionResizeMode(QHeaderView::Stretch);

    chkFileName = Named(new QCheckBox(QStringLiteral("ファイル名の連番変更")), "chkFileName");
    edtBefore = Named(new QLineEdit, "edtBefore");
    edtBack = Named(new QLineEdit, "edtBack");
    spedKeta = Named(new QSpinBox, "spedKeta");
    spedKeta->setRange(1, 7);
    spedKeta->setValue(3);
    spedStartNum = Named(new QSpinBox, "spedStartNum");
    // The start number is bounded to seven digits, the same as the widest digit count above.
    spedStartNum->setRange(1, 9999999);
    spedStartNum->setValue(1);
    chkOldFileName = Named(new QCheckBox(QStringLiteral("元のファイル名を後ろに追加")), "chkOldFileName");
    chkExt = Named(new QCheckBox(QStringLiteral("拡張子を一括変換")), "chkExt");
    edtExt = Named(new QLineEdit, "edtExt");
    rdoChange1 = Named(new QRadioButton(QStringLiteral("変更しない")), "rdoChange1");
    rdoChange2 = Named(new QRadioButton(QStringLiteral("大文字")), "rdoChange2");
    rdoChange3 = Named(new QRadioButton(QStringLiteral("小文字")), "rdoChange3");
    // Unchanged case is the designed default. It also stays when the stored choice is not 1, 2 or
    // 3.
    rdoChange1->setChecked(true);
    btnTest = Named(new QPushButton(QStringLiteral("変更テスト")), "btnTest");
    OKBtn = Named(new QPushButton(QStringLiteral("OK")), "OKBtn");
    CancelBtn = Named(new QPushButton(QStringLiteral("キャンセル")), "CancelBtn");
    OKBtn->setDefault(true);

    auto *numbering = new QGroupBox;
    auto *numberForm = new QFormLayout(numbering);
    numberForm->addRow(chkFileName);
    numberForm->addRow(BuddyLabel(QStringLiteral("前に付ける文字列"), edtBefore), edtBefore);
    numberForm->addRow(BuddyLabel(QStringLiteral("後ろに付ける文字列"), edtBack), edtBack);
    numberForm->addRow(BuddyLabel(QStringLiteral("連番桁数"), spedKeta), spedKeta);
    numberForm->addRow(BuddyLabel(QStringLiteral("連番開始番号"), spedStartNum), spedStartNum);
    numberForm->addRow(chkOldFileName);

    auto *extBox = new QGroupBox;
    auto *extForm = new QFormLayout(extBox);
    extForm->addRow(chkExt);
    extForm->addRow(BuddyLabel(QStringLiteral("拡張子"), edtExt), edtExt);

    auto *caseBox = Named(new QGroupBox(QStringLiteral("大／小文字変換")), "grpChange");
    auto *caseRow = new QHBoxLayout(caseBox);
    caseRow->addWidget(rdoChange1);
    caseRow->addWidget(rdoChange2);
    caseRow->addWidget(rdoChange3);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnTest);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto *options = new QVBoxLayout;
    options->addWidget(numbering);
    options->addWidget(extBox);
    options->addWidget(caseBox);
    options->addStretch();

    auto *body = new QHBoxLayout;
    body->addWidget(ListFile, 1);
    body->addLayout(options);
    auto *top = new QVBoxLayout(this);
    top->addLayout(body);
    top->addLayout(buttons);
    resize(760, 460);

    connect(chkFileName, &QCheckBox::toggled, this, &TfrmChgFileName::UpdateEnabled);
    connect(chkOldFileName, &QCheckBox::toggled, this, &TfrmChgFileName::UpdateEnabled);
    connect(chkExt, &QCheckBox::toggled, this, &TfrmChgFileName::UpdateEnabled);
    connect(btnTest, &QPushButton::clicked, this, &TfrmChgFileName::TestRun);
    connect(OKBtn, &QPushButton::clicked, this, &TfrmChgFileName::Execute);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The busy cursor covers reading the options and building one row per name.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadSettings();
    UpdateEnabled();
    QList<QTreeWidgetItem *> rows;
    rows.reserve(FNames.size());
    // All rows are built first and added in one call. The second column stays empty until TestRun
    // fills it.
    for (const QString &name : FNames) rows.append(new QTreeWidgetItem(QStringList{name, QString()}));
    ListFile->addTopLevelItems(rows);
    QApplication::restoreOverrideCursor();
}

void TfrmChgFileName::UpdateEnabled()
{
    const bool numbered = chkFileName->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{edtBefore, edtBack, spedKeta, spedStartNum, chkOldFileName})
        w->setEnabled(numbered);
    // The extension box follows chkExt alone, whether or not numbering is on.
    edtExt->setEnabled(chkExt->isChecked());
}

TRenameOptions TfrmChgFileName::Options() const
{
    TRenameOptions o;
    o.numbered = chkFileName->isChecked();
    o.before = edtBefore->text();
    o.after = edtBack->text();
    o.digits = spedKeta->value();
    o.start = spedStartNum->value();
    o.appendOldName = chkOldFileName->isChecked();
    o.changeExt = chkExt->isChecked();
    o.ext = edtExt->text();
    // Lower is tested before upper, and with neither checked the case is left unchanged.
    o.letterCase = rdoChange3->isChecked() ? rcLower : rdoChange2->isChecked() ? rcUpper : rcUnchanged;
    return o;
}

void TfrmChgFileName::SetOptions(const TRenameOptions &o)
{
    chkFileName->setChecked(o.numbered);
    edtBefore->setText(o.before);
    edtBack->setText(o.after);
    spedKeta->setValue(o.digits);
    spedStartNum->setValue(int(o.start));
    chkOldFileName->setChecked(o.appendOldName);
    chkExt->setChecked(o.changeExt);
    edtExt->setText(o.ext);
    (o.letterCase == rcLower ? rdoChange3 : o.letterCase == rcUpper ? rdoChange2 : rdoChange1)->setChecked(true);
    // UpdateEnabled is called here because setChecked emits no toggled when a box already has that
    // state.
    UpdateEnabled();
}

void TfrmChgFileName::LoadSettings()
{
    const TMemIniFile ini(FIniFile);
    const QString s = QString::fromLatin1(kSection);
    chkFileName->setChecked(ini.ReadBool(s, QStringLiteral("chkFileName"), false));
    edtBefore->setText(ini.ReadString(s, QStringLiteral("edtBefore"), QString()));
    edtBack->setText(ini.ReadString(s, QStringLiteral("edtBack"), QString()));
    // The spin values are kept as their texts; a text that is no number
    // leaves the designed value.
    auto spin = [&](QSpinBox *box, const char *key, const char *def) {
        bool ok = false;
        // A stored " 5 " is read as 5. A number outside the range is clamped by setValue, so a
        // stored 12 for the digit count shows as 7.
        const int v = ini.ReadString(s, QString::fromLatin1(key), QString::fromLatin1(def)).trimmed().toInt(&ok);
        if (ok) box->setValue(v);
    };
    spin(spedKeta, "spedKeta", "3");
    spin(spedStartNum, "spedStartNum", "1");
    chkOldFileName->setChecked(ini.ReadBool(s, QStringLiteral("chkOldFileName"), false));
    chkExt->setChecked(ini.ReadBool(s, QStringLiteral("chkExt"), false));
    edtExt->setText(ini.ReadString(s, QStringLiteral("edtExt"), QString()));
    // A stored 0 (no button was checked) or any other number keeps the button set in the
    // constructor.
    switch (ini.ReadInteger(s, QStringLiteral("rdoChange"), 1)) {
    case 1: rdoChange1->setChecked(true); break;
    case 2: rdoChange2->setChecked(true); break;
    case 3: rdoChange3->setChecked(true); break;
    default: break; // the designed state stays
    }
}

void TfrmChgFileName::SaveSettings()
{
    if (FIniFile.isEmpty()) return;
    TMemIniFile ini(FIniFile);
    const QString s = QString::fromLatin1(kSection);
    ini.WriteBool(s, QStringLiteral("chkFileName"), chkFileName->isChecked());
    ini.WriteString(s, QStringLiteral("edtBefore"), edtBefore->text());
    ini.WriteString(s, QStringLiteral("edtBack"), edtBack->text());
    // The spin values are written as their shown texts, which LoadSettings reads back with toInt.
    ini.WriteString(s, QStringLiteral("spedKeta"), spedKeta->text());
    ini.WriteString(s, QStringLiteral("spedStartNum"), spedStartNum->text());
    ini.WriteBool(s, QStringLiteral("chkOldFileName"), chkOldFileName->isChecked());
    ini.WriteBool(s, QStringLiteral("chkExt"), chkExt->isChecked());
    ini.WriteString(s, QStringLiteral("edtExt"), edtExt->text());
    // 0 is written when no button is checked, and LoadSettings then keeps its default.
    const int change = rdoChange3->isChecked() ? 3 : rdoChange2->isChecked() ? 2 : rdoChange1->isChecked() ? 1 : 0;
    ini.WriteInteger(s, QStringLiteral("rdoChange"), change);
    ini.UpdateFile(); // a settings file that cannot be written keeps its old options
}

void TfrmChgFileName::done(int result)
{
    // Every close, whether OK, Cancel or the window's close, passes through here, so the fields
    // are saved each time.
    SaveSettings();
    QDialog::done(result);
}

void TfrmChgFileName::TestRun()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TRenameOptions o = Options();
    for (int row = 0; row < ListFile->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = ListFile->topLevelItem(row);
        // Each row is recomputed from its old name with its 0-based row as the index. With start
        // 1, the first row gets number 1, and running the test twice gives the same result.
        item->setText(1, BuildNewName(o, item->text(0), row));
    }
    QApplication::restoreOverrideCursor();
}

void TfrmChgFileName::Execute()
{
    const TRenameOptions o = Options();
    // Without numbering, an extension change or a case change no name can differ, so OK acts as
    // Cancel.
    if (!o.ChangesNames()) {
        reject();
        return;
    }
    QList<TBatchRenameJob::TRow> rows;
    rows.reserve(ListFile->topLevelItemCount());
    // Names come from the first column in row order, the same order TestRun uses, so the job
    // matches the preview.
    for (int row = 0; row < ListFile->topLevelItemCount(); ++row) {
        const QString oldName = ListFile->topLevelItem(row)->text(0);
        // Both names are encoded to the byte form the job works on. Rows whose new name equals the
        // old one are still passed along.
        rows.append({EncodeFileName(oldName), EncodeFileName(BuildNewName(o, oldName, row))});
    }
    // "/home/u/" becomes "/home/u", while the root "/" stays as it is.
    const QString folder = FPath.size() > 1 ? FPath.chopped(1) : FPath;
    // The job is freed when Execute returns.
    auto job = std::make_unique<TBatchRenameJob>(EncodeFileName(folder), rows);
    // The progress window's cancel stops the run; the dialog's buttons wait.
    for (QPushButton *b : {btnTest, OKBtn, CancelBtn}) b->setEnabled(false);
    // The result of the run is not checked; the dialog closes as accepted either way.
    RunToolJob(job.get(), this, QStringLiteral("名前を変更しています..."));
    for (QPushButton *b : {btnTest, OKBtn, CancelBtn}) b->setEnabled(true);
    accept();
}
