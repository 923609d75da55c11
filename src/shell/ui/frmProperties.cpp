/*
 * Builds a properties dialog for one or more paths: for a single path, one statx call supplies the
 * name, type, location, link target, times, owner and a three-by-three grid of permission boxes;
 * for several paths only their count is shown. The constructor ends by starting a worker thread
 * that sums sizes and posts progress and totals back through the shared owner link to SumProgress,
 * which fills the labels. OK and Apply write the boxes back with chmod through ApplyPermissions.
 * The destructor detaches the link, sets the stop flag and waits for the worker.
 */
#include "shell/ui/frmProperties.h"

#include "base/MsgBox.h"
#include "shell/FileOperation.h"
#include "shell/OwnerLink.h"
#include "util/PathText.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Labels show plain text, so a file name is never read as markup, and they can be selected and
// copied.
QLabel *Value(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l->setWordWrap(true);
    return l;
}

QString TimeText(const struct statx_timestamp &t)
{
    // A zero timestamp means the time is not known, so it is not shown as the epoch.
    if (t.tv_sec == 0 && t.tv_nsec == 0) return QStringLiteral("不明");
    return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(t.tv_sec), QLocale::LongFormat);
}

QString UserName(uid_t uid)
{
    // Falls back to the numeric id when the account database has no entry; GroupName does the
    // same.
    if (const passwd *p = ::getpwuid(uid)) return QString::fromLocal8Bit(p->pw_name);
    return QString::number(uid);
}

QString GroupName(gid_t gid)
{
    if (const group *g = ::getgrgid(gid)) return QString::fromLocal8Bit(g->gr_name);
    return QString::number(gid);
}

QString TypeOf(const QByteArray &path, const struct statx &sx)
{
    // The mode comes from a statx that did not follow links, so a link is named as a link, not as
    // its target.
    if (S_ISLNK(sx.stx_mode)) return QStringLiteral("シンボリック リンク");
    if (S_ISDIR(sx.stx_mode)) return QStringLiteral("フォルダ");
    const QMimeType type = QMimeDatabase().mimeTypeForFile(DecodeFileName(path));
    return type.comment().isEmpty() ? type.name() : type.comment();
}

} // namespace

// Traditional format counts in base 1024, so 1536 bytes gives about 1.5 KB, followed by the exact
// count in locale digits.
QString TfrmProperties::SizeWithBytes(qint64 bytes)
{
    const QLocale locale = QLocale::system();
    return QStringLiteral("%1 (%2 バイト)")
        .arg(locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat), locale.toString(bytes));
}

TfrmProperties::TfrmProperties(const QList<QByteArray> &paths, QWidget *parent)
    : QDialog(parent), FPaths(paths), FLink(std::make_shared<TOwnerLink>(this))
{
    setObjectName(QStringLiteral("frmProperties"));
    // The name is the part after the last slash; without a slash lastIndexOf gives -1 and the
    // whole path is kept.
    const QString firstName =
        paths.isEmpty() ? QString() : DecodeFileName(paths.first().mid(paths.first().lastIndexOf('/') + 1));
    setWindowTitle(paths.size() == 1 ? QStringLiteral("%1のプロパティ").arg(firstName) : QStringLiteral("プロパティ"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    struct statx sx
    {};
    const bool one = paths.size() == 1;
    // Only a single path is statted; if statx fails, statted stays false, which hides the type,
    // the times, the owner and the permission box.
    const bool statted =
        one
        && ::statx(AT_FDCWD, paths.first().constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
    if (one) {
        auto *name = new QLabel(this);
        name->setPixmap(QFileIconProvider().icon(QFileInfo(DecodeFileName(paths.first()))).pixmap(32, 32));
        form->addRow(name, Value(firstName, this));
        if (statted) form->addRow(QStringLiteral("種類:"), Value(TypeOf(paths.first(), sx), this));
        // The location is everything before the last slash, but at least one byte: "/etc" gives
        // "/" and "/a/b" gives "/a".
        const QByteArray parentPath = paths.first().left(qMax<qsizetype>(1, paths.first().lastIndexOf('/')));
        form->addRow(QStringLiteral("場所:"), Value(DecodeFileName(parentPath), this));
        if (statted && S_ISLNK(sx.stx_mode)) {
            char target[4096];
            // readlink does not terminate the text, so the byte count n builds it; a failure (-1)
            // shows an empty target.
            const ssize_t n = ::readlink(paths.first().constData(), target, sizeof target);
            form->addRow(QStringLiteral("リンク先:"), Value(DecodeFileName(QByteArray(target, n > 0 ? n : 0)), this));
        }
    } else {
        form->addRow(QStringLiteral("項目:"), Value(QStringLiteral("%1 個の項目").arg(paths.size()), this));
    }
    lblSize = Value(QString(), this);
    lblSize->setObjectName(QStringLiteral("lblSize"));
    form->addRow(QStringLiteral("サイズ:"), lblSize);
    lblContents = Value(QString(), this);
    form->addRow(QStringLiteral("内容:"), lblContents);
    if (statted) {
        if (sx.stx_mask & STATX_BTIME) form->addRow(QStringLiteral("作成日時:"), Value(TimeText(sx.stx_btime), this));
        form->addRow(QStringLiteral("更新日時:"), Value(TimeText(sx.stx_mtime), this));
        form->addRow(QStringLiteral("アクセス日時:"), Value(TimeText(sx.stx_atime), this));
        form->addRow(QStringLiteral("所有者:"),
                     Value(QStringLiteral("%1 (グループ: %2)").arg(UserName(sx.stx_uid), GroupName(sx.stx_gid)), this));

        // Only the nine permission bits are kept; the setuid, setgid and sticky bits are read
        // again from the file by ApplyPermissions.
        FMode = sx.stx_mode & 0777;
        // Changes are offered to root or to the file's owner, and never for a link, since chmod
        // would act on the link's target.
        FCanChange = !S_ISLNK(sx.stx_mode) && (::geteuid() == 0 || ::geteuid() == sx.stx_uid);
        auto *box = new QGroupBox(QStringLiteral("アクセス許可"), this);
        auto *grid = new QGridLayout(box);
        const QString who[3] = {QStringLiteral("所有者"), QStringLiteral("グループ"), QStringLiteral("その他")};
        const QString what[3] = {QStringLiteral("読み取り"), QStringLiteral("書き込み"), QStringLiteral("実行")};
        for (int c = 0; c < 3; ++c) grid->addWidget(new QLabel(what[c], box), 0, c + 1);
        for (int r = 0; r < 3; ++r) {
            grid->addWidget(new QLabel(who[r], box), r + 1, 0);
            for (int c = 0; c < 3; ++c) {
                auto *check = new QCheckBox(box);
                check->setAccessibleName(who[r] + QStringLiteral(" ") + what[c]);
                // Box (r, c) tests 0400 >> (r*3+c): owner read is 0400, group write is 020, others
                // execute is 01. FModeBoxes keeps this order, which ApplyPermissions relies on.
                check->setChecked(FMode & (0400u >> (r * 3 + c)));
                check->setEnabled(FCanChange);
                grid->addWidget(check, r + 1, c + 1);
                FModeBoxes.append(check);
            }
        }
        layout->addWidget(box);
    }
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    buttons->button(QDialogButtonBox::Apply)->setText(QStringLiteral("適用(&A)"));
    buttons->button(QDialogButtonBox::Apply)->setEnabled(FCanChange);
    // OK closes the dialog only when applying succeeds; after a failed chmod the warning shows and
    // the dialog stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (ApplyPermissions()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] { ApplyPermissions(); });
    layout->addWidget(buttons);
    StartSum();
}

TfrmProperties::~TfrmProperties()
{
    // The stop flag lets MeasureTreeSize end early, and the wait makes sure the worker no longer
    // reads FStop through this once the dialog is gone.
    FLink->Detach();
    FStop = true;
    if (FWorker) {
        FWorker->wait();
        delete FWorker;
    }
}

TfrmProperties *TfrmProperties::ShowFor(const QList<QByteArray> &paths, QWidget *parent)
{
    if (paths.isEmpty()) return nullptr;
    auto *dialog = new TfrmProperties(paths, parent);
    // The dialog is modeless and deletes itself on close, so the returned pointer is valid only
    // until then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

void TfrmProperties::StartSum()
{
    FSumming = true;
    lblSize->setText(QStringLiteral("計算しています..."));
    const QList<QByteArray> paths = FPaths;
    // The worker copies the paths and a shared pointer to the link, but it reads FStop through
    // this; that is why the destructor waits for it.
    FWorker = QThread::create([this, paths, link = FLink] {
        TTreeSize total;
        qint64 lastReport = 0;
        for (const QByteArray &p : paths) {
            MeasureTreeSize(p, total, &FStop, [&](const TTreeSize &now) {
                // A report now and then keeps the window alive on big trees.
                if (now.files + now.folders - lastReport < 2000) return;
                lastReport = now.files + now.folders;
                link->PostTo<TfrmProperties>(
                    [now](TfrmProperties *dialog) { dialog->SumProgress(now.files, now.folders, now.bytes, false); });
            });
        }
        // The final totals are posted once, after every path, with done set.
        link->PostTo<TfrmProperties>(
            [total](TfrmProperties *dialog) { dialog->SumProgress(total.files, total.folders, total.bytes, true); });
    });
    FWorker->start();
}

void TfrmProperties::SumProgress(qint64 files, qint64 folders, qint64 bytes, bool done)
{
    FSumming = !done;
    lblSize->setText(SizeWithBytes(bytes) + (done ? QString() : QStringLiteral(" (計算中)")));
    // The entries themselves are not their own contents.
    qint64 ownFolders = 0;
    for (const QByteArray &p : FPaths) {
        struct stat st;
        if (::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode)) ++ownFolders;
    }
    const qint64 innerFolders = qMax<qint64>(0, folders - ownFolders);
    lblContents->setText(QStringLiteral("ファイル %1 個、フォルダ %2 個").arg(files).arg(innerFolders));
}

QString TfrmProperties::SizeText() const
{
    return lblSize->text();
}

bool TfrmProperties::ApplyPermissions()
{
    // Reports success when nothing can change, so OK still closes a dialog that has no grid or
    // cannot make changes.
    if (!FCanChange || FModeBoxes.size() != 9) return true;
    unsigned mode = 0;
    for (int i = 0; i < 9; ++i)
        if (FModeBoxes[i]->isChecked()) mode |= 0400u >> i;
    // An unchanged mode skips chmod.
    if (mode == FMode) return true;
    struct stat st;
    // The special bits come from a fresh lstat and are kept. FMode is updated only on success, so
    // a later Apply compares against what was actually written.
    if (::lstat(FPaths.first().constData(), &st) != 0
        || ::chmod(FPaths.first().constData(), (st.st_mode & 07000) | mode) != 0) {
        MsgBox(this, QMessageBox::Warning,
               QStringLiteral("アクセス許可を変更できませんでした。\r\n") + FileErrorText(errno));
        return false;
    }
    FMode = mode;
    return true;
}
