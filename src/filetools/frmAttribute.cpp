/*
 * Builds the attribute dialog in code and restores its four check boxes from the option file. On
 * OK, the fields become an attribute change and an optional packed time for a TAttributeJob, which
 * runs with progress. UpdateEnabled keeps the time fields and radio groups in step with the check
 * boxes. done saves the check boxes whichever way the dialog closes. After a run, failures are
 * listed, at most ten by name.
 */
#include "filetools/frmAttribute.h"

#include "base/MsgBox.h"
#include "filetools/FileToolsRun.h"
#include "util/IniFile.h"
#include "util/PathText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace {

// A spin field that shows its value with leading zeros ("07", "2024").
class TZeroSpinBox : public QSpinBox
{
public:
    TZeroSpinBox(int digits, int low, int high) : FDigits(digits) { setRange(low, high); }

protected:
    QString textFromValue(int value) const override
    {
        // Only the shown text is padded, so 7 with 2 digits shows as "07"; the range alone bounds
        // the value.
        return QString::number(value).rightJustified(FDigits, QLatin1Char('0'));
    }

private:
    int FDigits;
};

} // namespace

TfrmAttribute::TfrmAttribute(const QStringList &paths, const QString &iniFile, QWidget *parent)
    : QDialog(parent), FPaths(paths), FIniFile(iniFile)
{
    setObjectName(QStringLiteral("frmAttribute"));
    setWindowTitle(QStringLiteral("属性の変更"));

    lstFile = new QListWidget;
    lstFile->setObjectName(QStringLiteral("lstFile"));
    lstFile->setAccessibleName(QStringLiteral("対象ファイル"));
    // The list is for reading only: rows show the full paths and cannot be selected.
    lstFile->addItems(paths);
    lstFile->setSelectionMode(QAbstractItemView::NoSelection);

    chkTime = new QCheckBox(QStringLiteral("タイムスタンプを変更する(&T)"));
    chkTime->setObjectName(QStringLiteral("chkTime"));
    auto *timeRow = new QHBoxLayout;
    // Each field goes before its label in the one time row. The label's buddy lets its mnemonic
    // focus the field, and the caption doubles as the accessible name.
    auto spin = [&](QSpinBox *&box, const char *name, const QString &caption, int digits, int low, int high) {
        box = new TZeroSpinBox(digits, low, high);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(caption);
        auto *label = new QLabel(caption);
        label->setBuddy(box);
        timeRow->addWidget(box);
        timeRow->addWidget(label);
    };
    spin(sedtYear, "sedtYear", QStringLiteral("年"), 4, 1970, 2100);
    spin(sedtMonth, "sedtMonth", QStringLiteral("月"), 2, 1, 12);
    // The day allows 31 in every month. Impossible dates such as 31 February are caught later by
    // EnteredTime.
    spin(sedtDay, "sedtDay", QStringLiteral("日"), 2, 1, 31);
    spin(sedtHour, "sedtHour", QStringLiteral("時"), 2, 0, 23);
    spin(sedtMin, "sedtMin", QStringLiteral("分"), 2, 0, 59);
    spin(sedtSec, "sedtSec", QStringLiteral("秒"), 2, 0, 59);
    chkNowTime = new QCheckBox(QStringLiteral("現在の時間を使用(&N)"));
    chkNowTime->setObjectName(QStringLiteral("chkNowTime"));
    auto *timeBox = new QGroupBox;
    auto *timeLayout = new QVBoxLayout(timeBox);
    timeLayout->addWidget(chkTime);
    timeLayout->addLayout(timeRow);
    timeLayout->addWidget(chkNowTime);

    chkAtt = new QCheckBox(QStringLiteral("属性を変更する(&A)"));
    chkAtt->setObjectName(QStringLiteral("chkAtt"));
    auto *attGrid = new QGridLayout;
    int column = 0;
    // Each group makes its buttons in the order leave, set, clear, named rdo<prefix>1 to
    // rdo<prefix>3 and captioned to match. Groups fill one grid row from left to right.
    auto group = [&](const QString &caption, const char *prefix, QRadioButton *&leave, QRadioButton *&set,
                     QRadioButton *&clear) {
        auto *box = new QGroupBox(caption);
        box->setObjectName(QStringLiteral("grp") + QString::fromLatin1(prefix));
        auto *v = new QVBoxLayout(box);
        const QString captions[3] = {QStringLiteral("変更しない"), QStringLiteral("チェック"), QStringLiteral("解除")};
        QRadioButton **buttons[3] = {&leave, &set, &clear};
        for (int i = 0; i < 3; ++i) {
            *buttons[i] = new QRadioButton(captions[i]);
            (*buttons[i])->setObjectName(QStringLiteral("rdo%1%2").arg(QLatin1String(prefix)).arg(i + 1));
            (*buttons[i])->setAccessibleName(caption + QLatin1Char(' ') + captions[i]);
            v->addWidget(*buttons[i]);
        }
        // Leave starts checked, so Change reports acLeave for a group until another of its buttons
        // is picked.
        leave->setChecked(true);
        attGrid->addWidget(box, 0, column++);
    };
    group(QStringLiteral("読み取り専用"), "Read", rdoRead1, rdoRead2, rdoRead3);
    group(QStringLiteral("隠しファイル"), "Hidden", rdoHidden1, rdoHidden2, rdoHidden3);
    group(QStringLiteral("アーカイブ"), "Arc", rdoArc1, rdoArc2, rdoArc3);
    group(QStringLiteral("システム"), "Sys", rdoSys1, rdoSys2, rdoSys3);
    auto *attBox = new QGroupBox;
    auto *attLayout = new QVBoxLayout(attBox);
    attLayout->addWidget(chkAtt);
    attLayout->addLayout(attGrid);

    chkSubDir = new QCheckBox(QStringLiteral("サブフォルダ内も処理する(&K)"));
    chkSubDir->setObjectName(QStringLiteral("chkSubDir"));
    OKBtn = new QPushButton(QStringLiteral("OK"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto *top = new QVBoxLayout(this);
    top->addWidget(lstFile, 1);
    top->addWidget(timeBox);
    top->addWidget(attBox);
    top->addWidget(chkSubDir);
    top->addLayout(buttons);
    resize(560, 520);

    // Toggling any of these three boxes reruns UpdateEnabled; chkSubDir affects nothing that is
    // enabled.
    for (QCheckBox *c : {chkTime, chkNowTime, chkAtt})
        connect(c, &QCheckBox::toggled, this, &TfrmAttribute::UpdateEnabled);
    connect(OKBtn, &QPushButton::clicked, this, &TfrmAttribute::Execute);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Settings are read after the connections, so a box that changes here already reruns
    // UpdateEnabled. The explicit call below covers the case where every stored value is false and
    // nothing toggles.
    const TMemIniFile ini(FIniFile);
    const QString s = QString::fromLatin1(kSection);
    chkTime->setChecked(ini.ReadBool(s, QStringLiteral("chkTime"), false));
    chkNowTime->setChecked(ini.ReadBool(s, QStringLiteral("chkNowTime"), false));
    chkAtt->setChecked(ini.ReadBool(s, QStringLiteral("chkAtt"), false));
    chkSubDir->setChecked(ini.ReadBool(s, QStringLiteral("chkSubDir"), false));
    UpdateEnabled();
    // The time fields start at the current moment, whether or not a time change is asked.
    SetEnteredTime(QDateTime::currentDateTime());
}

void TfrmAttribute::UpdateEnabled()
{
    const bool time = chkTime->isChecked();
    chkNowTime->setEnabled(time);
    for (QSpinBox *s : {sedtYear, sedtMonth, sedtDay, sedtHour, sedtMin, sedtSec})
        s->setEnabled(time && !chkNowTime->isChecked());
    const bool att = chkAtt->isChecked();
    for (QRadioButton *r : {rdoRead1, rdoRead2, rdoRead3, rdoHidden1, rdoHidden2, rdoHidden3}) r->setEnabled(att);
    // Archive and system mean nothing on this system: shown, never offered.
    for (QRadioButton *r : {rdoArc1, rdoArc2, rdoArc3, rdoSys1, rdoSys2, rdoSys3}) r->setEnabled(false);
}

QDateTime TfrmAttribute::EnteredTime() const
{
    const QDate date(sedtYear->value(), sedtMonth->value(), sedtDay->value());
    const QTime time(sedtHour->value(), sedtMin->value(), sedtSec->value());
    // QDate rejects days past the end of the month, so 2024-02-30 is invalid and Execute warns
    // instead of running.
    if (!date.isValid() || !time.isValid()) return {};
    // The date and time are taken as local time.
    return QDateTime(date, time);
}

void TfrmAttribute::SetEnteredTime(const QDateTime &t)
{
    sedtYear->setValue(t.date().year());
    sedtMonth->setValue(t.date().month());
    sedtDay->setValue(t.date().day());
    sedtHour->setValue(t.time().hour());
    sedtMin->setValue(t.time().minute());
    sedtSec->setValue(t.time().second());
}

TAttributeChange TfrmAttribute::Change() const
{
    auto choice = [](QRadioButton *set, QRadioButton *clear) {
        // Set wins over clear, and with neither checked the attribute is left. In the dialog, the
        // archive and system groups stay on leave because their buttons are disabled.
        return set->isChecked() ? acSet : clear->isChecked() ? acClear : acLeave;
    };
    TAttributeChange c;
    c.readOnly = choice(rdoRead2, rdoRead3);
    c.hidden = choice(rdoHidden2, rdoHidden3);
    c.archive = choice(rdoArc2, rdoArc3);
    c.system = choice(rdoSys2, rdoSys3);
    return c;
}

void TfrmAttribute::Execute()
{
    // When nothing is asked, OK is treated as Cancel, and the check boxes are still saved through
    // done.
    if (!chkTime->isChecked() && !chkAtt->isChecked()) {
        reject();
        return;
    }
    std::optional<QDateTime> time;
    if (chkTime->isChecked()) {
        // With chkNowTime, the clock is read at OK rather than when the dialog opened, and the six
        // fields are ignored.
        const QDateTime entered = chkNowTime->isChecked() ? QDateTime::currentDateTime() : EnteredTime();
        if (!entered.isValid()) {
            MsgBox(this, QMessageBox::Warning, QStringLiteral("入力が不正です"));
            // Returning here keeps the dialog open so the fields can be corrected.
            return;
        }
        time = PackedDateTime(entered); // a year the packed format cannot hold leaves the times
    }
    QList<QByteArray> paths;
    // The displayed paths are turned back into the byte paths the job works on.
    for (const QString &p : FPaths) paths.append(EncodeFileName(p));
    TAttributeJob job(paths, chkAtt->isChecked(), Change(), time, chkSubDir->isChecked());
    // The dialog's buttons stay off for the length of the run; the progress window's cancel is the
    // way to stop it.
    for (QPushButton *b : {OKBtn, CancelBtn}) b->setEnabled(false);
    // The returned flag is not used. A cancelled or failed run still reaches the failure list and
    // accept.
    RunToolJob(&job, this, QStringLiteral("属性を変更しています..."));
    for (QPushButton *b : {OKBtn, CancelBtn}) b->setEnabled(true);
    const QList<QPair<QByteArray, int>> failures = job.Failures();
    if (!failures.isEmpty()) {
        // Up to ten failures are named with their error texts, one per line joined by CR LF. With
        // 12 failures, the box names ten and ends with "...".
        QString text = QStringLiteral("%1 個の項目を変更できませんでした。").arg(failures.size());
        for (qsizetype i = 0; i < failures.size() && i < 10; ++i)
            text += QStringLiteral("\r\n") + DecodeFileName(failures[i].first) + QStringLiteral(" : ")
                    + FileErrorText(failures[i].second);
        if (failures.size() > 10) text += QStringLiteral("\r\n...");
        MsgBox(this, QMessageBox::Warning, text);
    }
    // The dialog closes as accepted after any run, including a cancelled run or one with failures.
    accept();
}

void TfrmAttribute::SaveSettings()
{
    // An empty option-file name means nothing is saved.
    if (FIniFile.isEmpty()) return;
    TMemIniFile ini(FIniFile);
    const QString s = QString::fromLatin1(kSection);
    ini.WriteBool(s, QStringLiteral("chkTime"), chkTime->isChecked());
    ini.WriteBool(s, QStringLiteral("chkNowTime"), chkNowTime->isChecked());
    ini.WriteBool(s, QStringLiteral("chkAtt"), chkAtt->isChecked());
    ini.WriteBool(s, QStringLiteral("chkSubDir"), chkSubDir->isChecked());
    ini.UpdateFile(); // errors while saving are let go
}

void TfrmAttribute::done(int result)
{
    // OK, Cancel and the window's close button all end in done, so the check boxes are saved on
    // every way out.
    SaveSettings();
    QDialog::done(result);
}
