/*
 * A dialog for choosing the caption and background colours of one path's tabs, plus the function
 * that runs it against a colour list. The constructor lays out the read-only path field, the two
 * colour buttons, the "only this folder" box and OK/Cancel. Each colour button goes through
 * ChooseColor and then repaints the path field as a sample. SetTabColour seeds the dialog from the
 * list entry or from defaults, and writes back only when the dialog is accepted.
 */
#include "tabs/frmSetTabColor.h"

#include "tabs/TabCaption.h"
#include "tabs/TabStrip.h"
#include "util/RecordListX.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
std::function<bool(QWidget *, TColor *)> &Chooser()
{
    // A function-local static, so it exists on first use. Every dialog shares it, and it stays
    // empty until SetColorChooser installs a chooser.
    static std::function<bool(QWidget *, TColor *)> chooser;
    return chooser;
}
} // namespace

void TfrmSetTabColor::SetColorChooser(std::function<bool(QWidget *, TColor *)> chooser)
{
    Chooser() = std::move(chooser);
}

TfrmSetTabColor::TfrmSetTabColor(const QString &path, TColor font, TColor back, bool isOnly, QWidget *parent)
    : QDialog(parent), FFont(font), FBack(back)
{
    setObjectName(QStringLiteral("frmSetTabColor"));
    setWindowTitle(QStringLiteral("タブ色設定"));
    auto *layout = new QVBoxLayout(this);
    edtPath = new QLineEdit(path, this);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    edtPath->setReadOnly(true);
    edtPath->setAccessibleName(QStringLiteral("フォルダ"));
    edtPath->setMinimumWidth(320);
    layout->addWidget(edtPath);

    auto *buttons = new QHBoxLayout;
    btnFont = new QPushButton(QStringLiteral("文字色設定"), this);
    btnFont->setObjectName(QStringLiteral("btnFont"));
    btnBack = new QPushButton(QStringLiteral("背景色設定"), this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    buttons->addWidget(btnFont);
    buttons->addWidget(btnBack);
    buttons->addStretch();
    layout->addLayout(buttons);

    chkOnly = new QCheckBox(QStringLiteral("そのフォルダのみ色変更する"), this);
    chkOnly->setObjectName(QStringLiteral("chkOnly"));
    chkOnly->setChecked(isOnly);
    layout->addWidget(chkOnly);
    layout->addWidget(new QLabel(QStringLiteral("※チェックしない場合は、フォルダ以下全て色変更"), this));

    auto *box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Each lambda passes the member's address, so ChooseColor writes the chosen colour straight
    // into FFont or FBack.
    connect(btnFont, &QPushButton::clicked, this, [this] { Choose(&FFont); });
    connect(btnBack, &QPushButton::clicked, this, [this] { Choose(&FBack); });
    // Shows the preset colours before any button is clicked.
    UpdateSample();
}

bool TfrmSetTabColor::IsOnly() const
{
    return chkOnly->isChecked();
}

bool TfrmSetTabColor::ChooseColor(QWidget *parent, TColor *color)
{
    // An installed chooser replaces the colour dialog completely, and its answer is returned as
    // is.
    if (Chooser()) return Chooser()(parent, color);
    // Needs a non-null parent, whose palette maps system colours for the preset.
    const QColor chosen = QColorDialog::getColor(ToQColor(*color, parent->palette()), parent);
    // Cancelling gives an invalid colour, and *color is left unchanged.
    if (!chosen.isValid()) return false;
    *color = FromQColor(chosen);
    return true;
}

void TfrmSetTabColor::Choose(TColor *color)
{
    if (ChooseColor(this, color)) UpdateSample();
}

void TfrmSetTabColor::UpdateSample()
{
    // Starts from the field's own palette so that every other role keeps its value.
    QPalette pal = edtPath->palette();
    const QColor text = ToQColor(FFont, palette());
    const QColor back = ToQColor(FBack, palette());
    // A colour that maps to an invalid QColor leaves that role as it was.
    if (text.isValid()) pal.setColor(QPalette::Text, text);
    if (back.isValid()) pal.setColor(QPalette::Base, back);
    edtPath->setPalette(pal);
}

bool SetTabColour(QWidget *parent, const QString &path, TRecordListX &list, TColor defaultFont, TColor defaultBack,
                  const std::function<bool(TfrmSetTabColor &)> &exec)
{
    const int found = TabColorIndexOf(path, list);
    TRecListItemX item;
    item.sPath = path;
    item.clFont = defaultFont;
    item.clBack = defaultBack;
    // An existing entry replaces the defaults completely, its "only" flag included.
    if (found >= 0) item = list.GetItem(found);
    TfrmSetTabColor dialog(path, item.clFont, item.clBack, item.bIsOnly, parent);
    // The exec hook lets a caller drive the dialog without showing it modally.
    const bool ok = exec ? exec(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok) return false;
    item.clFont = dialog.FontColor();
    item.clBack = dialog.BackColor();
    item.bIsOnly = dialog.IsOnly();
    // An existing entry keeps its position. A new one goes to index 0: with three entries it
    // becomes the first, and the others move to 1 to 3.
    if (found >= 0) list.GetItem(found) = item;
    else list.Insert(0, item);
    return true;
}
