/*
 * Builds and runs the options dialog: eleven pages in a tab control, with OK, Cancel and Apply
 * buttons below. Each page builder creates its controls and registers pairs of a control and a
 * TTypeIni member pointer in m_checks, m_choices, m_spins, m_edits and m_commands. LoadControls
 * copies the settings into the controls through those pairs, and StoreControls copies them back.
 * The builders must run first, because the constructor then fills the command lists, the user menu
 * and the controls from the pointers they set. The user-menu page edits the numbered menu files
 * and the tools page edits Tools.ini, both through text-file helpers. The gesture page loads and
 * saves its own data, and OK writes every edited file before it stores the controls and accepts.
 */
#include "options/frmOption.h"

#include "base/MsgBox.h"
#include "custom/CommandSet.h"
#include "custom/MouseGesturePage.h"
#include "tabs/TabStrip.h"
#include "tabs/frmSetTabColor.h"
#include "util/TextFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// File names are appended to m_sBaseDir with no separator added in between.
const char *const kToolsFileName = "Tools.ini";
// User menu files are named from this prefix, the menu number and ".ini"; for example, menu 3
// becomes "mnuHdnMenu3.ini" in the base directory.
const char *const kUserMenuPrefix = "mnuHdnMenu";
// Menus 0 to 9, which the constructor lists in cmbSelectMenu.
constexpr int kUserMenuCount = 10;

// A function-local static, so every dialog shares one chooser set through SetPathChooser. While it
// is empty, BrowseProgram and BrowseFolder use the built-in file dialogs.
TfrmOption::TPathChooser &PathChooser()
{
    static TfrmOption::TPathChooser chooser;
    return chooser;
}

// The caption without its "&" mnemonic marks ("&&" stays one "&").
QString PlainCaption(const QString &caption)
{
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        // An "&" followed by another unit is dropped and that unit is kept: "&File" becomes "File"
        // and "A&&B" becomes "A&B". A lone "&" at the end is kept.
        if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

QString FileWriteFailed(const QString &fileName)
{
    return fileName + QStringLiteral("\r\nに書き込みできませんでした");
}

// A program file: executables first, everything on request. Non-native, so
// the executable filter can look at the permission bits.
QString ChooseProgram(QWidget *parent, const QString &start)
{
    QFileDialog dialog(parent, QStringLiteral("ファイルを開く"), start);
    // Both name filters use "*", so only the QDir flags that applyFilter sets tell them apart.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QString programs = QStringLiteral("実行ﾌｧｲﾙ (*)");
    dialog.setNameFilters({programs, QStringLiteral("全てのファイル (*)")});
    const auto applyFilter = [&dialog, programs](const QString &filter) {
        QDir::Filters filters = QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot;
        // QDir::Executable limits the listing to files with the execute permission; folders stay
        // listed through AllDirs so the user can still navigate.
        if (filter == programs) filters |= QDir::Executable;
        dialog.setFilter(filters);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, applyFilter);
    // Called once directly so the executable filter is in force before the user picks any filter.
    applyFilter(programs);
    // Cancelling, or accepting with no file selected, returns an empty string, which the callers
    // take as no choice.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void TfrmOption::SetPathChooser(TPathChooser chooser)
{
    // Replaces the shared chooser, so the change affects later browse calls of every dialog.
    PathChooser() = std::move(chooser);
}

QStringList TfrmOption::PageTitles()
{
    // The order must match the page order in the constructor; entry 10 titles the gesture page,
    // which is added apart from the others.
    return {QStringLiteral("ツリー・リスト"),  QStringLiteral("色設定"),
            QStringLiteral("タブ表示"),        QStringLiteral("操作"),
            QStringLiteral("タブ色"),          QStringLiteral("起動・終了"),
            QStringLiteral("ツールバー"),      QStringLiteral("外部ツール２"),
            QStringLiteral("その他"),          QStringLiteral("ユーザーメニュー"),
            QStringLiteral("マウスジェスチャ")};
}

// ---------------------------------------------------------------------------
// Control helpers

namespace {

template <class T> T *Named(T *w, const char *name, const QString &accessible = {})
{
    // The object name lets the controls be found by name; the accessible name is set only when a
    // caption is given, and without its mnemonic marks.
    w->setObjectName(QString::fromLatin1(name));
    if (!accessible.isEmpty()) w->setAccessibleName(PlainCaption(accessible));
    return w;
}

QCheckBox *Check(QWidget *parent, const char *name, const QString &caption)
{
    // Check boxes get no separate accessible name, because their own caption serves.
    return Named(new QCheckBox(caption, parent), name);
}

QPushButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = Named(new QPushButton(caption, parent), name);
    // With autoDefault off, Enter in the dialog goes only to btnOK, which the constructor makes
    // the default.
    b->setAutoDefault(false);
    return b;
}

QComboBox *Choice(QWidget *parent, const char *name, const QString &caption, const QStringList &items)
{
    auto *c = Named(new QComboBox(parent), name, caption);
    c->addItems(items);
    // The first item is selected; an empty list, as for the command combos that FillCommandLists
    // fills later, gets -1.
    c->setCurrentIndex(items.isEmpty() ? -1 : 0);
    return c;
}

QSpinBox *Spin(QWidget *parent, const char *name, const QString &caption, int min, int max, int step = 1)
{
    auto *s = Named(new QSpinBox(parent), name, caption);
    s->setRange(min, max);
    // The step sets the arrow increment, for example 100 for the tree delay in milliseconds.
    s->setSingleStep(step);
    return s;
}

QLineEdit *Edit(QWidget *parent, const char *name, const QString &caption)
{
    auto *e = Named(new QLineEdit(parent), name, caption);
    // Wide enough for 24 "M" glyphs of the edit's own font, so that paths stay readable.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);
    return e;
}

// A label in front of a control; the label's mnemonic moves the focus there.
QLabel *Caption(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QPushButton *BrowseButton(QWidget *parent, const char *name, const QString &forWhat)
{
    auto *b = Button(parent, name, QStringLiteral("..."));
    b->setAccessibleName(QStringLiteral("..."));
    // The button text is only "...", so the description names what the button chooses.
    b->setAccessibleDescription(forWhat + QStringLiteral("を選ぶ"));
    return b;
}

void SetPreview(QLabel *label, const QColor &text, const QColor &back, bool bold, bool italic, bool underline)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Window, back);
    label->setPalette(pal);
    // The Window colour of the palette is painted only when autoFillBackground is on.
    label->setAutoFillBackground(true);
    QFont font = label->font();
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    label->setFont(font);
}

} // namespace

// ---------------------------------------------------------------------------
// Creation

TfrmOption::TfrmOption(const QList<QAction *> &roots, const QString &baseDir, TTypeIni *settings, QWidget *parent)
    : QDialog(parent), FSettings(settings), m_sBaseDir(baseDir), m_roots(roots)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("オプション"));
    auto *layout = new QVBoxLayout(this);
    // A fixed size: the size the pages need, so no caption is ever cut.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    PageControl = Named(new QTabWidget(this), "PageControl");
    // Scroll buttons and ElideNone keep every tab title whole instead of shortening it when the
    // titles do not fit.
    PageControl->setUsesScrollButtons(true);
    PageControl->tabBar()->setExpanding(false);
    PageControl->setElideMode(Qt::ElideNone);
    layout->addWidget(PageControl);

    const QStringList titles = PageTitles();
    // Each builder appends its control pairs and assigns the member pointers that
    // FillCommandLists, LoadUserMenu and LoadControls use below, so the pages must exist before
    // those calls.
    const QList<QWidget *> pages = {BuildTreeListPage(), BuildColorPage(),   BuildTabPage(),     BuildOperationPage(),
                                    BuildTabColorPage(), BuildStartPage(),   BuildToolBarPage(), BuildToolsPage(),
                                    BuildOtherPage(),    BuildUserMenuPage()};
    for (int i = 0; i < pages.size(); ++i) {
        pages[i]->setAccessibleName(titles[i]);
        PageControl->addTab(pages[i], titles[i]);
    }
    // The gesture page loads its rows and mouseg.ini itself.
    GesturePage = new TMouseGesturePage(CommandItems(roots), baseDir, settings->bIsMouseG_ON, PageControl);
    GesturePage->setAccessibleName(titles[10]);
    PageControl->addTab(GesturePage, titles[10]);
    PageControl->setCurrentIndex(0);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = Button(this, "btnOK", QStringLiteral("OK"));
    // Default button: Enter anywhere in the dialog clicks OK.
    btnOK->setDefault(true);
    btnCancel = Button(this, "btnCancel", QStringLiteral("キャンセル"));
    btnTekiyo = Button(this, "btnTekiyo", QStringLiteral("適用"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnTekiyo);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmOption::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOption::btnCancelClick);
    connect(btnTekiyo, &QPushButton::clicked, this, &TfrmOption::btnTekiyoClick);

    // The command combos must hold their entries before LoadControls looks up the saved command
    // names in the hidden twins.
    FillCommandLists();
    // Signals are blocked so that adding items does not fire currentIndexChanged and reload a menu
    // for each item; menu 0 is then loaded once, explicitly.
    cmbSelectMenu->blockSignals(true);
    for (int i = 0; i < kUserMenuCount; ++i) cmbSelectMenu->addItem(QStringLiteral("ユーザーメニュー%1").arg(i));
    cmbSelectMenu->setCurrentIndex(0);
    cmbSelectMenu->blockSignals(false);
    LoadUserMenu(0);
    // Builds tvMenu and m_sNameList, whose indices btnAddClick reads back from each node.
    FillMenuTree();

    LoadControls();
    QString tools;
    // A missing or unreadable Tools.ini leaves the editor empty; line ends are normalised to "\n"
    // through SplitLines.
    if (ReadTextFile(m_sBaseDir + QLatin1String(kToolsFileName), &tools))
        memTools->setPlainText(SplitLines(tools).join(QLatin1Char('\n')));
    // Every system here sorts names the newer way.
    chkListOldSort->setEnabled(true);
    // setPlainText above fired textChanged, which set this flag; clearing it keeps OK from
    // rewriting a tools file the user did not touch.
    m_bToolsEdited = false;
}

TfrmOption::~TfrmOption() = default;

void TfrmOption::showEvent(QShowEvent *event)
{
    // The list is rebuilt on every show so it reflects m_recTab as it stands then, keeping the
    // current row. On the first show the row is -1 and nothing is selected.
    RefillTabColors(lvTabColor->currentIndex().row());
    QDialog::showEvent(event);
}

QWidget *TfrmOption::BuildTreeListPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto *group = Named(new QGroupBox(QStringLiteral("オプション"), page), "grpOption");
    outer->addWidget(group);
    auto *v = new QVBoxLayout(group);

    auto *tree = new QGroupBox(QStringLiteral("ツリー(TreeView)"), group);
    auto *tv = new QGridLayout(tree);
    chkTreeHotTrack = Check(tree, "chkTreeHotTrack", QStringLiteral("カーソルが上に来た時強調表現する"));
    chkTreeAutoExpand = Check(tree, "chkTreeAutoExpand", QStringLiteral("Treeの展開/折りたたみを自動にする"));
    const QString delay = QStringLiteral("ファイルを探しにいくまでの遅延時間（ミリ秒）");
    spedTreeChangeDelay =
        Spin(tree, "spedTreeChangeDelay", delay, TypeIniRange::ChangeDelayMin, TypeIniRange::ChangeDelayMax, 100);
    tv->addWidget(chkTreeHotTrack, 0, 0, 1, 2);
    tv->addWidget(chkTreeAutoExpand, 1, 0, 1, 2);
    tv->addWidget(Caption(tree, delay, spedTreeChangeDelay), 2, 0);
    tv->addWidget(spedTreeChangeDelay, 2, 1);
    v->addWidget(tree);

    auto *list = new QGroupBox(QStringLiteral("リスト(ListView)"), group);
    auto *lv = new QVBoxLayout(list);
    chkListHotTrack = Check(list, "chkListHotTrack", QStringLiteral("カーソルが上に来た時強調表現する"));
    chkListRowSelect = Check(list, "chkListRowSelect", QStringLiteral("1行全体を選択するようにする"));
    chkHandPoint = Check(list, "chkHandPoint", QStringLiteral("シングルクリックで開く"));
    chkhtUnderlineHot = Check(list, "chkhtUnderlineHot", QStringLiteral("カーソル下の項目に下線を付ける"));
    chkhtUnderlineCold = Check(list, "chkhtUnderlineCold", QStringLiteral("選択項目すべてに下線を付ける"));
    chkListOldSort = Check(list, "chkListOldSort", QStringLiteral("ソート順を旧来(Win98 等)と同じにする（Win2K以降）"));
    for (QWidget *w :
         {chkListHotTrack, chkListRowSelect, chkHandPoint, chkhtUnderlineHot, chkhtUnderlineCold, chkListOldSort})
        lv->addWidget(w);
    v->addWidget(list);

    const QString active = QStringLiteral("（ツリー部）起動時に有効にするタブ");
    // The combo index itself is stored in PageActiveTab, so the order of the items defines what
    // each stored number means.
    cmbPageActiveTab = Choice(group, "cmbPageActiveTab", active,
                              {QStringLiteral("ツリー"), QStringLiteral("お気に入り"), QStringLiteral("タブ一覧"),
                               QStringLiteral("フォルダ履歴"), QStringLiteral("閉じた履歴"), QStringLiteral("FCA"),
                               QStringLiteral("フィルター")});
    auto *row = new QHBoxLayout;
    row->addWidget(Caption(group, active, cmbPageActiveTab));
    row->addWidget(cmbPageActiveTab);
    row->addStretch();
    v->addLayout(row);
    outer->addStretch();

    // Each pair ties a control to a TTypeIni member; LoadControls and StoreControls walk these
    // lists in both directions.
    m_checks.insert(m_checks.end(), {{chkTreeHotTrack, &TTypeIni::TreeHotTrack},
                                     {chkTreeAutoExpand, &TTypeIni::TreeAutoExpand},
                                     {chkListHotTrack, &TTypeIni::ListHotTrack},
                                     {chkListRowSelect, &TTypeIni::ListRowSelect},
                                     {chkHandPoint, &TTypeIni::ListhtHandPoint},
                                     {chkhtUnderlineHot, &TTypeIni::ListhtUnderlineHot},
                                     {chkhtUnderlineCold, &TTypeIni::ListhtUnderlineCold},
                                     {chkListOldSort, &TTypeIni::ListOldSort}});
    m_spins.push_back({spedTreeChangeDelay, &TTypeIni::TreeViewChangeDelay});
    m_choices.push_back({cmbPageActiveTab, &TTypeIni::PageActiveTab});
    return page;
}

QWidget *TfrmOption::BuildColorPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto *group = Named(new QGroupBox(QStringLiteral("色設定"), page), "grpColor");
    outer->addWidget(group);
    auto *v = new QVBoxLayout(group);

    // Builds one preview row: a framed label showing the caption in the chosen colours and styles,
    // three style check boxes and three buttons. It hands the new widgets back through the
    // reference parameters.
    auto tabPreview = [&](QLabel *&preview, const char *name, const QString &caption, QCheckBox *&bold,
                          const char *boldName, QCheckBox *&italic, const char *italicName, QCheckBox *&underline,
                          const char *underlineName, QPushButton *&font, const char *fontName, QPushButton *&back,
                          const char *backName, QPushButton *&def, const char *defName) {
        auto *box = new QHBoxLayout;
        preview = Named(new QLabel(caption, group), name, caption);
        preview->setAlignment(Qt::AlignCenter);
        preview->setFrameShape(QFrame::Box);
        // Wide enough for the caption plus 40 px; both previews are then widened to the larger of
        // the two.
        preview->setMinimumWidth(preview->fontMetrics().horizontalAdvance(caption) + 40);
        preview->setMinimumHeight(preview->fontMetrics().height() * 2);
        box->addWidget(preview);
        auto *styles = new QVBoxLayout;
        bold = Check(group, boldName, QStringLiteral("太字"));
        italic = Check(group, italicName, QStringLiteral("斜体"));
        underline = Check(group, underlineName, QStringLiteral("下線"));
        styles->addWidget(bold);
        styles->addWidget(italic);
        styles->addWidget(underline);
        box->addLayout(styles);
        auto *colours = new QVBoxLayout;
        font = Button(group, fontName, QStringLiteral("文字色変更"));
        back = Button(group, backName, QStringLiteral("背景色変更"));
        def = Button(group, defName, QStringLiteral("標準に戻す"));
        colours->addWidget(font);
        colours->addWidget(back);
        colours->addWidget(def);
        box->addLayout(colours);
        box->addStretch();
        v->addLayout(box);
        // Toggling any style redraws both tab previews at once.
        for (QCheckBox *c : {bold, italic, underline})
            connect(c, &QCheckBox::toggled, this, &TfrmOption::UpdatePreviews);
    };
    tabPreview(lblActiveTab, "lblActiveTab", QStringLiteral("アクティブなタブ"), chkActivetabBold, "chkActivetabBold",
               chkActiveTabItalic, "chkActiveTabItalic", chkActivetabUnderline, "chkActivetabUnderline",
               btnChangeActFontColor, "btnChangeActFontColor", btnChangeActBackColor, "btnChangeActBackColor",
               btnActDefault, "btnActDefault");
    tabPreview(lblUnActiveTab, "lblUnActiveTab", QStringLiteral("アクティブじゃないタブ"), chkUnActivetabBold,
               "chkUnActivetabBold", chkUnActiveTabItalic, "chkUnActiveTabItalic", chkUnActivetabUnderline,
               "chkUnActivetabUnderline", btnChangeUnActFontColor, "btnChangeUnActFontColor", btnChangeUnActBackColor,
               "btnChangeUnActBackColor", btnUnActDefault, "btnUnActDefault");
    const int previewWidth = qMax(lblActiveTab->minimumWidth(), lblUnActiveTab->minimumWidth());
    lblActiveTab->setMinimumWidth(previewWidth);
    lblUnActiveTab->setMinimumWidth(previewWidth);
    chkTabOwnerDraw = Check(group, "chkTabOwnerDraw", QStringLiteral("タブ色設定を有効にする"));
    v->addWidget(chkTabOwnerDraw);

    // The "Str" colours are the text colours and the others the backgrounds; all four are held in
    // members until StoreControls copies them.
    connect(btnChangeActFontColor, &QPushButton::clicked, this, [this] { ChooseColor(&m_ActiveTabStr); });
    connect(btnChangeActBackColor, &QPushButton::clicked, this, [this] { ChooseColor(&m_ActiveTab); });
    connect(btnChangeUnActFontColor, &QPushButton::clicked, this, [this] { ChooseColor(&m_UnActiveTabStr); });
    connect(btnChangeUnActBackColor, &QPushButton::clicked, this, [this] { ChooseColor(&m_UnActiveTab); });
    // Resets one tab style: clears bold, italic and underline, puts back clWindowText on
    // clBtnFace, then redraws the previews.
    auto standard = [this](QCheckBox *b, QCheckBox *i, QCheckBox *u, TColor *text, TColor *back) {
        for (QCheckBox *c : {b, i, u}) c->setChecked(false);
        *text = clWindowText;
        *back = clBtnFace;
        UpdatePreviews();
    };
    connect(btnActDefault, &QPushButton::clicked, this, [this, standard] {
        standard(chkActivetabBold, chkActiveTabItalic, chkActivetabUnderline, &m_ActiveTabStr, &m_ActiveTab);
    });
    connect(btnUnActDefault, &QPushButton::clicked, this, [this, standard] {
        standard(chkUnActivetabBold, chkUnActiveTabItalic, chkUnActivetabUnderline, &m_UnActiveTabStr, &m_UnActiveTab);
    });

    auto *files = new QGroupBox(QStringLiteral("ファイル色設定"), page);
    auto *grid = new QGridLayout(files);
    // Adds one file-colour row: a button that picks the colour held in *color, and a sample label
    // that UpdatePreviews draws in that colour on white.
    auto fileRow = [&](int row, QPushButton *&button, const char *buttonName, const QString &caption, QLabel *&label,
                       const char *labelName, const QString &sample, TColor *color) {
        button = Button(files, buttonName, caption);
        label = Named(new QLabel(sample, files), labelName, sample);
        label->setFrameShape(QFrame::Panel);
        grid->addWidget(button, row, 0);
        grid->addWidget(label, row, 1);
        connect(button, &QPushButton::clicked, this, [this, color] { ChooseColor(color); });
    };
    fileRow(0, btnHiddenFile, "btnHiddenFile", QStringLiteral("隠し属性のファイルの色"), lblHiddenFile, "lblHiddenFile",
            QStringLiteral("c:\\hidden.txt"), &m_HiddenFile);
    fileRow(1, btnReadOnlyFile, "btnReadOnlyFile", QStringLiteral("読み取り専用ファイルの色"), lblReadOnlyFile,
            "lblReadOnlyFile", QStringLiteral("c:\\readOnly.txt"), &m_ReadOnlyFile);
    fileRow(2, btnSystemFile, "btnSystemFile", QStringLiteral("System属性のファイルの色"), lblSystemFile,
            "lblSystemFile", QStringLiteral("c:\\System.txt"), &m_SystemFile);
    grid->setColumnStretch(1, 1);
    v->addWidget(files);
    outer->addStretch();

    // The colours are not listed here; they travel through m_ActiveTab and the related members in
    // LoadControls and StoreControls.
    m_checks.insert(m_checks.end(), {{chkActivetabBold, &TTypeIni::ActivetabBold},
                                     {chkActiveTabItalic, &TTypeIni::ActiveTabItalic},
                                     {chkActivetabUnderline, &TTypeIni::ActivetabUnderline},
                                     {chkUnActivetabBold, &TTypeIni::UnActivetabBold},
                                     {chkUnActiveTabItalic, &TTypeIni::UnActiveTabItalic},
                                     {chkUnActivetabUnderline, &TTypeIni::UnActivetabUnderline},
                                     {chkTabOwnerDraw, &TTypeIni::TabOwnerDraw}});
    return page;
}

QWidget *TfrmOption::BuildTabPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto *group = Named(new QGroupBox(QStringLiteral("タブ"), page), "grpTab");
    outer->addWidget(group);
    auto *grid = new QGridLayout(group);
    // Advanced by each row that is added, so the rows stack in the order of the calls.
    int row = 0;

    chkTabWidthEnabled = Check(group, "chkTabWidthEnabled", QStringLiteral("タブの横幅を指定する"));
    const QString width = QStringLiteral("幅 : ");
    spedTabWidth =
        Spin(group, "spedTabWidth", QStringLiteral("幅"), TypeIniRange::TabWidthMin, TypeIniRange::TabWidthMax);
    grid->addWidget(chkTabWidthEnabled, row, 0);
    auto *w = new QHBoxLayout;
    w->addWidget(Caption(group, width, spedTabWidth));
    w->addWidget(spedTabWidth);
    w->addStretch();
    grid->addLayout(w, row++, 1);

    auto *size = new QGroupBox(QStringLiteral("パス文字数がこの値より大きい時パス名を省略"), group);
    auto *sl = new QHBoxLayout(size);
    spedPageCaptionSize = Spin(size, "spedPageCaptionSize", QStringLiteral("文字数"), TypeIniRange::PageCaptionSizeMin,
                               TypeIniRange::PageCaptionSizeMax);
    sl->addWidget(Caption(size, QStringLiteral("文字数 : "), spedPageCaptionSize));
    sl->addWidget(spedPageCaptionSize);
    sl->addStretch();
    grid->addWidget(size, row++, 0, 1, 2);

    chkTabCaption = Check(group, "chkTabCaption", QStringLiteral("タブに表示する名称はお気に入りから取得する"));
    grid->addWidget(chkTabCaption, row++, 0, 1, 2);

    // Captures row by reference and advances it, so each call adds the next row.
    auto choiceRow = [&](QComboBox *&combo, const char *name, const QString &caption, const QStringList &items) {
        combo = Choice(group, name, caption, items);
        grid->addWidget(Caption(group, caption, combo), row, 0);
        grid->addWidget(combo, row++, 1);
    };
    choiceRow(cmbPageCaptionFixType, "cmbPageCaptionFixType", QStringLiteral("タブの省略表示方法"),
              {QStringLiteral("編集しない"), QStringLiteral("右端省略"), QStringLiteral("左端省略"),
               QStringLiteral("下層フォルダ名側省略"), QStringLiteral("ドライブ名側省略"),
               QStringLiteral("フォルダ名のみ")});
    choiceRow(cmbStyle, "cmbStyle", QStringLiteral("タブのスタイル"),
              {QStringLiteral("Tab"), QStringLiteral("Button"), QStringLiteral("FlatButton")});
    choiceRow(cmbTabPosition, "cmbTabPosition", QStringLiteral("タブの位置"),
              {QStringLiteral("上"), QStringLiteral("下")});
    choiceRow(cmbTabInsertPos, "cmbTabInsertPos", QStringLiteral("新しいタブの追加位置"),
              {QStringLiteral("一番左"), QStringLiteral("一番右"), QStringLiteral("アクティブタブの左"),
               QStringLiteral("アクティブタブの右")});

    chkTabMultiLine = Check(group, "chkTabMultiLine", QStringLiteral("複数列表示"));
    chkOpenNewTabDup = Check(group, "chkOpenNewTabDup", QStringLiteral("同一パスを新しく開く事を許可する"));
    chkChangeOpenTab = Check(group, "chkChangeOpenTab", QStringLiteral("フォルダを変更した場合は、新しいタブで開く"));
    for (QWidget *c : {chkTabMultiLine, chkOpenNewTabDup, chkChangeOpenTab}) grid->addWidget(c, row++, 0, 1, 2);
    outer->addStretch();

    // The spin and choice registrations below go to LoadControls and StoreControls like the check
    // boxes.
    m_checks.insert(m_checks.end(), {{chkTabWidthEnabled, &TTypeIni::TabWidthEnabled},
                                     {chkTabCaption, &TTypeIni::TabCaption},
                                     {chkTabMultiLine, &TTypeIni::TabMultiLine},
                                     {chkOpenNewTabDup, &TTypeIni::OpenNewTabDup},
                                     {chkChangeOpenTab, &TTypeIni::ChangeOpenTab}});
    m_spins.insert(m_spins.end(),
                   {{spedTabWidth, &TTypeIni::TabWidth}, {spedPageCaptionSize, &TTypeIni::PageCaptionSize}});
    m_choices.insert(m_choices.end(), {{cmbPageCaptionFixType, &TTypeIni::PageCaptionFixType},
                                       {cmbStyle, &TTypeIni::Style},
                                       {cmbTabPosition, &TTypeIni::TabPosition},
                                       {cmbTabInsertPos, &TTypeIni::TabInsertPos}});
    return page;
}

QWidget *TfrmOption::BuildOperationPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);

    // Unlike the tab page's lambda, this one takes an explicit row and grid, because it serves
    // three groups.
    auto choiceRow = [&](QGridLayout *grid, int row, QWidget *group, QComboBox *&combo, const char *name,
                         const QString &caption, const QStringList &items) {
        combo = Choice(group, name, caption, items);
        grid->addWidget(Caption(group, caption, combo), row, 0);
        grid->addWidget(combo, row, 1);
    };
    // Shared by right click and wheel click, so the same stored index means the same action for
    // both.
    const QStringList mouseUp = {QStringLiteral("何もしない"),           QStringLiteral("タブを閉じる"),
                                 QStringLiteral("ポップアップメニュー"), QStringLiteral("更新"),
                                 QStringLiteral("タブ選択メニュー"),     QStringLiteral("パスをコピー")};

    auto *tabs = Named(new QGroupBox(QStringLiteral("タブ操作"), page), "grpTabOperation");
    auto *tg = new QGridLayout(tabs);
    choiceRow(tg, 0, tabs, cmbListDblClick, "cmbListDblClick", QStringLiteral("左ダブルクリック"),
              {QStringLiteral("何もしない"), QStringLiteral("タブを閉じる"), QStringLiteral("更新")});
    choiceRow(tg, 1, tabs, cmbListMouseRUp, "cmbListMouseRUp", QStringLiteral("右クリック"), mouseUp);
    choiceRow(tg, 2, tabs, cmbListMouseMUp, "cmbListMouseMUp", QStringLiteral("ホイールクリック"), mouseUp);
    // "&&" shows a literal ampersand instead of marking a mnemonic.
    choiceRow(
        tg, 3, tabs, cmbTabDnD, "cmbTabDnD", QStringLiteral("タブへのD&&D"),
        {QStringLiteral("何もしない"), QStringLiteral("一定時間後アクティブ"), QStringLiteral("ポップアップメニュー")});
    cmbTabDnD->setAccessibleName(QStringLiteral("タブへのD&D"));
    chkTabWheel = Check(tabs, "chkTabWheel", QStringLiteral("タブ上のホイールでタブ切り替えを行う"));
    tg->addWidget(chkTabWheel, 4, 0, 1, 2);
    tg->setColumnStretch(2, 1);
    outer->addWidget(tabs);

    // The command lists: the visible one shows captions, its hidden twin the
    // command names at the same positions.
    auto commandRow = [&](QGridLayout *grid, int row, QWidget *group, QComboBox *&combo, QComboBox *&twin,
                          const char *name, const char *twinName, const QString &caption) {
        choiceRow(grid, row, group, combo, name, caption, {});
        // Holds room for at least 24 characters, however long the command captions are.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(24);
        // The twin is parented to the dialog and kept hidden; it exists only so that its current
        // text gives the command name.
        twin = Named(new QComboBox(this), twinName);
        twin->hide();
        // The visible combo's index drives the twin, so twin->currentText() stays the name of the
        // shown caption.
        connect(combo, &QComboBox::currentIndexChanged, twin, &QComboBox::setCurrentIndex);
    };
    auto *list = Named(new QGroupBox(QStringLiteral("リストビュー"), page), "grpListView");
    auto *lg = new QGridLayout(list);
    commandRow(lg, 0, list, cmbListViewMClick, cmbListViewMClickM, "cmbListViewMClick", "cmbListViewMClickM",
               QStringLiteral("ホイールクリック"));
    choiceRow(lg, 1, list, cmbListViewDblClick, "cmbListViewDblClick", QStringLiteral("空いている所をダブルクリック"),
              {QStringLiteral("何もしない"), QStringLiteral("上へ"), QStringLiteral("ルートフォルダへ"),
               QStringLiteral("新しいタブを開く"), QStringLiteral("同一タブを開く"), QStringLiteral("更新"),
               QStringLiteral("閉じる"), QStringLiteral("エクスプローラで開く")});
    lg->setColumnStretch(2, 1);
    outer->addWidget(list);

    auto *status = Named(new QGroupBox(QStringLiteral("ステータスバー"), page), "grpStatusBar");
    auto *sg = new QGridLayout(status);
    commandRow(sg, 0, status, cmbStatusWClick, cmbStatusWClickM, "cmbStatusWClick", "cmbStatusWClickM",
               QStringLiteral("左ダブルクリック"));
    commandRow(sg, 1, status, cmbStatusRClick, cmbStatusRClickM, "cmbStatusRClick", "cmbStatusRClickM",
               QStringLiteral("右クリック"));
    commandRow(sg, 2, status, cmbStatusMClick, cmbStatusMClickM, "cmbStatusMClick", "cmbStatusMClickM",
               QStringLiteral("ホイールクリック"));
    sg->setColumnStretch(2, 1);
    outer->addWidget(status);
    outer->addStretch();

    // Two lists share a caption in different groups; the group tells them apart.
    for (auto [combo, group] :
         {std::pair{cmbListViewMClick, list}, std::pair{cmbStatusMClick, status}, std::pair{cmbListDblClick, tabs},
          std::pair{cmbStatusWClick, status}, std::pair{cmbListMouseMUp, tabs}, std::pair{cmbListMouseRUp, tabs},
          std::pair{cmbStatusRClick, status}})
        combo->setAccessibleDescription(group->title());

    // These registrations feed LoadControls and StoreControls like those of the other pages.
    m_checks.push_back({chkTabWheel, &TTypeIni::TabWheel});
    m_choices.insert(m_choices.end(), {{cmbListDblClick, &TTypeIni::ListDblClick},
                                       {cmbListMouseRUp, &TTypeIni::ListMouseRUp},
                                       {cmbListMouseMUp, &TTypeIni::ListMouseMUp},
                                       {cmbTabDnD, &TTypeIni::TabDnD},
                                       {cmbListViewDblClick, &TTypeIni::ListViewDblClick}});
    // m_commands holds the hidden twins: these settings are stored as command names, not indices,
    // so the setting still refers to the same command if the order of the menu changes.
    m_commands.insert(m_commands.end(), {{cmbListViewMClickM, &TTypeIni::ListViewMClick},
                                         {cmbStatusWClickM, &TTypeIni::StatusWClick},
                                         {cmbStatusRClickM, &TTypeIni::StatusRClick},
                                         {cmbStatusMClickM, &TTypeIni::StatusMClick}});
    return page;
}

QWidget *TfrmOption::BuildTabColorPage()
{
    auto *page = new QWidget;
    auto *h = new QHBoxLayout(page);
    // Shows the entries of m_recTab, rebuilt by RefillTabColors; the buttons beside it edit
    // m_recTab and refill the list.
    lvTabColor = Named(new QTreeWidget(page), "lvTabColor", QStringLiteral("タブ色"));
    lvTabColor->setHeaderLabels({QStringLiteral("パス"), QStringLiteral("そのフォルダのみ")});
    lvTabColor->setRootIsDecorated(false);
    lvTabColor->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvTabColor->setSelectionMode(QAbstractItemView::SingleSelection);
    lvTabColor->setMinimumWidth(360);
    lvTabColor->header()->setStretchLastSection(false);
    lvTabColor->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvTabColor->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    h->addWidget(lvTabColor, 1);
    auto *v = new QVBoxLayout;
    btnUpTab = Button(page, "btnUpTab", QStringLiteral("↑"));
    btnUpTab->setAccessibleDescription(QStringLiteral("一つ上へ移動"));
    btnDownTab = Button(page, "btnDownTab", QStringLiteral("↓"));
    btnDownTab->setAccessibleDescription(QStringLiteral("一つ下へ移動"));
    btnChangeTab = Button(page, "btnChangeTab", QStringLiteral("変更"));
    btnDelTab = Button(page, "btnDelTab", QStringLiteral("削除"));
    for (QWidget *b : {btnUpTab, btnDownTab, btnChangeTab, btnDelTab}) v->addWidget(b);
    v->addStretch();
    h->addLayout(v);
    connect(btnUpTab, &QPushButton::clicked, this, &TfrmOption::btnUpTabClick);
    connect(btnDownTab, &QPushButton::clicked, this, &TfrmOption::btnDownTabClick);
    connect(btnChangeTab, &QPushButton::clicked, this, &TfrmOption::btnChangeTabClick);
    connect(btnDelTab, &QPushButton::clicked, this, &TfrmOption::btnDelTabClick);
    // Activating a row, by double click or Enter, opens the same colour dialog as the change
    // button.
    connect(lvTabColor, &QTreeWidget::itemActivated, this, &TfrmOption::btnChangeTabClick);
    return page;
}

QWidget *TfrmOption::BuildStartPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto *group = Named(new QGroupBox(QStringLiteral("起動・終了"), page), "grpStart");
    outer->addWidget(group);
    auto *v = new QVBoxLayout(group);

    auto *start = new QGroupBox(QStringLiteral("起動時"), group);
    auto *sv = new QVBoxLayout(start);
    optStartLogList = Check(start, "optStartLogList", QStringLiteral("ログに保存してあるフォルダを復元"));
    chkCheckDir = Check(start, "chkCheckDir", QStringLiteral("存在しないフォルダのタブは開かない"));
    sv->addWidget(optStartLogList);
    sv->addWidget(chkCheckDir);
    v->addWidget(start);

    auto *end = new QGroupBox(QStringLiteral("終了時"), group);
    auto *ev = new QVBoxLayout(end);
    chkSortDirlist = Check(end, "chkSortDirlist", QStringLiteral("開いていたフォルダをソートする"));
    ev->addWidget(chkSortDirlist);
    v->addWidget(end);

    auto *tools = new QGroupBox(QStringLiteral("外部ツール"), group);
    auto *grid = new QGridLayout(tools);
    auto row = [&](int r, QLineEdit *&edit, const char *name, const QString &caption, QPushButton *&button,
                   const char *buttonName, int tag) {
        edit = Edit(tools, name, caption);
        button = BrowseButton(tools, buttonName, caption);
        grid->addWidget(Caption(tools, caption, edit), r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(button, r, 2);
        connect(button, &QPushButton::clicked, this, [this, tag] { BrowseProgram(tag); });
    };
    row(0, edtText, "edtText", QStringLiteral("テキストエディタ"), btnText, "btnText", 1);
    row(1, edtBinary, "edtBinary", QStringLiteral("バイナリエディタ"), btnBinary, "btnBinary", 2);
    row(2, edtUnPack, "edtUnPack", QStringLiteral("解凍ツール"), btnUnPack, "btnUnPack", 3);
    v->addWidget(tools);
    outer->addStretch();

    // Registered pairs for LoadControls and StoreControls.
    m_checks.insert(m_checks.end(), {{optStartLogList, &TTypeIni::StartLogList},
                                     {chkCheckDir, &TTypeIni::CheckDir},
                                     {chkSortDirlist, &TTypeIni::SortDirlist}});
    m_edits.insert(
        m_edits.end(),
        {{edtText, &TTypeIni::TextEditer}, {edtBinary, &TTypeIni::BinaryEditer}, {edtUnPack, &TTypeIni::UnPack}});
    return page;
}

QWidget *TfrmOption::BuildToolBarPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto folderRow = [&](QGroupBox *group, QGridLayout *grid, int r, QLineEdit *&edit, const char *name,
                         const QString &caption, QPushButton *&button, const char *buttonName) {
        edit = Edit(group, name, caption);
        button = BrowseButton(group, buttonName, caption);
        grid->addWidget(Caption(group, caption, edit), r, 0, 1, 2);
        grid->addWidget(edit, r + 1, 0);
        grid->addWidget(button, r + 1, 1);
        // The pointer is copied into the lambda now, after the reference parameter has been
        // assigned, so each button browses for its own edit.
        QLineEdit *target = edit;
        connect(button, &QPushButton::clicked, this, [this, target] { BrowseFolder(target); });
    };
    auto *images = new QGroupBox(QStringLiteral("ツールバー画像"), page);
    auto *ig = new QGridLayout(images);
    chkChangeIcon = Check(images, "chkChangeIcon", QStringLiteral("ツールバーの画像を変更する（要再起動）"));
    ig->addWidget(chkChangeIcon, 0, 0, 1, 2);
    folderRow(images, ig, 1, edtIconDir, "edtIconDir", QStringLiteral("ツールバーの画像フォルダ"), Button1, "Button1");
    outer->addWidget(images);
    auto *custom = new QGroupBox(QStringLiteral("カスタムツールバー画像"), page);
    auto *cg = new QGridLayout(custom);
    folderRow(custom, cg, 0, edtCustomImgDir, "edtCustomImgDir", QStringLiteral("カスタムツールバーの画像フォルダ"),
              Button2, "Button2");
    outer->addWidget(custom);
    outer->addStretch();

    // Registered pairs for LoadControls and StoreControls.
    m_checks.push_back({chkChangeIcon, &TTypeIni::ChangeIcon});
    m_edits.insert(m_edits.end(), {{edtIconDir, &TTypeIni::IconDir}, {edtCustomImgDir, &TTypeIni::CustomImgDir}});
    return page;
}

QWidget *TfrmOption::BuildToolsPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto *group = Named(new QGroupBox(QStringLiteral("外部ツール"), page), "grpTools");
    outer->addWidget(group);
    auto *v = new QVBoxLayout(group);
    memTools = Named(new QPlainTextEdit(group), "memTools", QStringLiteral("外部ツール"));
    memTools->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves the focus on instead of inserting a tab character into the tool list.
    memTools->setTabChangesFocus(true);
    memTools->setMinimumHeight(memTools->fontMetrics().lineSpacing() * 10);
    v->addWidget(memTools, 1);
    auto *grid = new QGridLayout;
    edtToolName = Edit(group, "edtToolName", QStringLiteral("表示名"));
    edtToolFileName = Edit(group, "edtToolFileName", QStringLiteral("パス"));
    btnLoadTool = BrowseButton(group, "btnLoadTool", QStringLiteral("パス"));
    btnAddTools = Button(group, "btnAddTools", QStringLiteral("追加"));
    grid->addWidget(Caption(group, QStringLiteral("表示名"), edtToolName), 0, 0);
    grid->addWidget(edtToolName, 0, 1);
    grid->addWidget(Caption(group, QStringLiteral("パス"), edtToolFileName), 1, 0);
    grid->addWidget(edtToolFileName, 1, 1);
    grid->addWidget(btnLoadTool, 1, 2);
    grid->addWidget(btnAddTools, 1, 3);
    v->addLayout(grid);
    lblTools = Named(new QLabel(QStringLiteral("※選択ファイル（フォルダ）を渡す場合「%1」\r\n"
                                               "現在表示しているフォルダを渡す場合「%2」を\r\n"
                                               "パスの後に付けてください")
                                    .replace(QLatin1String("\r\n"), QLatin1String("\n")),
                                group),
                     "lblTools");
    QPalette pal = lblTools->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    lblTools->setPalette(pal);
    v->addWidget(lblTools);

    // Any edit, including the ones btnAddToolsClick makes, marks Tools.ini for writing on OK.
    connect(memTools, &QPlainTextEdit::textChanged, this, [this] { m_bToolsEdited = true; });
    // Tag 4 fills both the tool path and, from its base name, the display name.
    connect(btnLoadTool, &QPushButton::clicked, this, [this] { BrowseProgram(4); });
    connect(btnAddTools, &QPushButton::clicked, this, &TfrmOption::btnAddToolsClick);
    return page;
}

QWidget *TfrmOption::BuildOtherPage()
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto *launch = new QGroupBox(QStringLiteral("ランチャー"), page);
    auto *lg = new QGridLayout(launch);
    chkLaunchVisible = Check(launch, "chkLaunchVisible", QStringLiteral("ランチャーメニューを表示する"));
    edtLaunchDir = Edit(launch, "edtLaunchDir", QStringLiteral("ランチャーに設定するフォルダ"));
    btnLaunch = BrowseButton(launch, "btnLaunch", QStringLiteral("ランチャーに設定するフォルダ"));
    lg->addWidget(chkLaunchVisible, 0, 0, 1, 2);
    lg->addWidget(Caption(launch, QStringLiteral("ランチャーに設定するフォルダ"), edtLaunchDir), 1, 0, 1, 2);
    lg->addWidget(edtLaunchDir, 2, 0);
    lg->addWidget(btnLaunch, 2, 1);
    // The chosen folder goes into the launcher edit, which is stored in LaunchDir.
    connect(btnLaunch, &QPushButton::clicked, this, [this] { BrowseFolder(edtLaunchDir); });
    outer->addWidget(launch);

    auto *fav = new QGroupBox(QStringLiteral("お気に入りツリー"), page);
    auto *fv = new QVBoxLayout(fav);
    chkFavTreeAddPopUp = Check(fav, "chkFavTreeAddPopUp", QStringLiteral("右クリックメニューにサブフォルダを追加する"));
    fv->addWidget(chkFavTreeAddPopUp);
    outer->addWidget(fav);

    auto *hist = new QGroupBox(QStringLiteral("履歴"), page);
    auto *hg = new QGridLayout(hist);
    sedtCloseMax = Spin(hist, "sedtCloseMax", QStringLiteral("閉じた履歴の最大数"), TypeIniRange::CloseMaxMin,
                        TypeIniRange::CloseMaxMax);
    sedtHistMax = Spin(hist, "sedtHistMax", QStringLiteral("移動履歴の最大数"), TypeIniRange::HistMaxMin,
                       TypeIniRange::HistMaxMax);
    hg->addWidget(Caption(hist, QStringLiteral("閉じた履歴の最大数"), sedtCloseMax), 0, 0);
    hg->addWidget(sedtCloseMax, 0, 1);
    hg->addWidget(Caption(hist, QStringLiteral("移動履歴の最大数"), sedtHistMax), 1, 0);
    hg->addWidget(sedtHistMax, 1, 1);
    hg->setColumnStretch(2, 1);
    outer->addWidget(hist);
    outer->addStretch();

    // Registered pairs for LoadControls and StoreControls.
    m_checks.insert(m_checks.end(),
                    {{chkLaunchVisible, &TTypeIni::LaunchVisible}, {chkFavTreeAddPopUp, &TTypeIni::FavTreeAddPopup}});
    m_edits.push_back({edtLaunchDir, &TTypeIni::LaunchDir});
    m_spins.insert(m_spins.end(), {{sedtCloseMax, &TTypeIni::CloseMax}, {sedtHistMax, &TTypeIni::HistMax}});
    return page;
}

QWidget *TfrmOption::BuildUserMenuPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    cmbSelectMenu = Named(new QComboBox(page), "cmbSelectMenu", QStringLiteral("ユーザーメニュー"));
    auto *top = new QHBoxLayout;
    top->addWidget(Caption(page, QStringLiteral("ユーザーメニュー"), cmbSelectMenu));
    top->addWidget(cmbSelectMenu);
    top->addStretch();
    v->addLayout(top);

    auto *h = new QHBoxLayout;
    tvMenu = Named(new QTreeWidget(page), "tvMenu", QStringLiteral("コマンド"));
    tvMenu->setHeaderHidden(true);
    // Several commands can be picked and added in one step.
    tvMenu->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvMenu->setMinimumSize(240, 280);
    h->addWidget(tvMenu, 1);
    auto *mid = new QVBoxLayout;
    mid->addStretch();
    btnAdd = Button(page, "btnAdd", QStringLiteral("→"));
    btnAdd->setAccessibleDescription(QStringLiteral("選択したコマンドをメニューに追加"));
    mid->addWidget(btnAdd);
    mid->addStretch();
    h->addLayout(mid);
    ListView = Named(new QTreeWidget(page), "ListView", QStringLiteral("メニュー"));
    ListView->setHeaderLabels({QStringLiteral("メニュー"), QStringLiteral("名前")});
    // Column 1 holds the command name and stays hidden; column 0 holds the caption the user sees
    // and can rename.
    ListView->setColumnHidden(1, true);
    ListView->setRootIsDecorated(false);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView->setMinimumSize(200, 280);
    h->addWidget(ListView, 1);
    auto *side = new QVBoxLayout;
    btnInsertSep = Button(page, "btnInsertSep", QStringLiteral("セパレータ"));
    btnDelete = Button(page, "btnDelete", QStringLiteral("削除"));
    btnUP = Button(page, "btnUP", QStringLiteral("↑"));
    btnUP->setAccessibleDescription(QStringLiteral("一つ上へ移動"));
    btnDown = Button(page, "btnDown", QStringLiteral("↓"));
    btnDown->setAccessibleDescription(QStringLiteral("一つ下へ移動"));
    btnSave = Button(page, "btnSave", QStringLiteral("保存"));
    for (QWidget *b : {btnInsertSep, btnDelete, btnUP, btnDown}) side->addWidget(b);
    side->addStretch();
    side->addWidget(btnSave);
    h->addLayout(side);
    v->addLayout(h, 1);

    pmnuListView = Named(new QMenu(ListView), "pmnuListView");
    pmnuRename = pmnuListView->addAction(QStringLiteral("名称編集(&N)"));
    pmnuRename->setObjectName(QStringLiteral("pmnuRename"));
    connect(ListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmnuListView->popup(ListView->viewport()->mapToGlobal(pos)); });
    connect(pmnuRename, &QAction::triggered, this, [this] {
        // Renames the current row if it is selected, otherwise the first selected row; with no
        // selection nothing happens.
        QTreeWidgetItem *item = ListView->currentItem();
        if (!item || !item->isSelected()) {
            const QList<QTreeWidgetItem *> selected = ListView->selectedItems();
            item = selected.isEmpty() ? nullptr : selected.constFirst();
        }
        if (item) ListView->editItem(item, 0);
    });
    // commitData is sent when an edited caption is written back, so a rename marks the menu as
    // changed.
    connect(ListView->itemDelegate(), &QAbstractItemDelegate::commitData, this, [this] { m_bIsChangeMenu = true; });

    // Switching menus reloads the list, and LoadUserMenu drops the unsaved changes of the menu
    // shown before.
    connect(cmbSelectMenu, &QComboBox::currentIndexChanged, this, [this](int index) { LoadUserMenu(index); });
    connect(btnAdd, &QPushButton::clicked, this, &TfrmOption::btnAddClick);
    connect(btnInsertSep, &QPushButton::clicked, this, &TfrmOption::btnInsertSepClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmOption::btnDeleteClick);
    connect(btnUP, &QPushButton::clicked, this, &TfrmOption::btnUPClick);
    connect(btnDown, &QPushButton::clicked, this, &TfrmOption::btnDownClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmOption::btnSaveClick);
    return page;
}

void TfrmOption::FillCommandLists()
{
    const QList<QAction *> commands = CommandItems(m_roots);
    for (auto [combo, twin] :
         {std::pair{cmbListViewMClick, cmbListViewMClickM}, std::pair{cmbStatusMClick, cmbStatusMClickM},
          std::pair{cmbStatusRClick, cmbStatusRClickM}, std::pair{cmbStatusWClick, cmbStatusWClickM}}) {
        // Each list starts with an empty entry that means no command. Captions and names then
        // follow in the same order, so index i of a visible combo matches index i of its twin.
        QStringList captions{QString()}, names{QString()};
        for (const QAction *command : commands) {
            captions << command->text();
            names << command->objectName();
        }
        twin->addItems(names);
        combo->addItems(captions);
        combo->setCurrentIndex(0);
        twin->setCurrentIndex(0);
    }
}

void TfrmOption::FillMenuTree()
{
    // Named items, separators left out, sub-items under their parent.
    const std::function<void(QTreeWidgetItem *, const QList<QAction *> &)> add = [&](QTreeWidgetItem *parent,
                                                                                     const QList<QAction *> &items) {
        for (QAction *a : items) {
            if (a->objectName().isEmpty() || a->isSeparator() || a->text() == QLatin1String("-")) continue;
            // Unnamed actions, separators and actions whose text is "-" are skipped, along with
            // their sub-menus.
            auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvMenu);
            node->setText(0, a->text());
            // UserRole holds the index of the action's name in m_sNameList. Parent nodes get one
            // too, but btnAddClick skips nodes that have children.
            node->setData(0, Qt::UserRole, int(m_sNameList.size()));
            m_sNameList << a->objectName();
            // std::function lets the lambda call itself for each sub-menu.
            if (a->menu()) add(node, a->menu()->actions());
        }
    };
    add(nullptr, m_roots);
}

// ---------------------------------------------------------------------------
// Loading and storing

void TfrmOption::LoadControls()
{
    const TTypeIni &r = *FSettings;
    for (auto [box, field] : m_checks) box->setChecked(r.*field);
    for (auto [combo, field] : m_choices)
        combo->setCurrentIndex(r.*field >= 0 && r.*field < combo->count() ? r.*field : 0);
    for (auto [spin, field] : m_spins) spin->setValue(r.*field);
    for (auto [edit, field] : m_edits) edit->setText(r.*field);
    const QList<std::pair<QComboBox *, QComboBox *>> twins = {{cmbListViewMClick, cmbListViewMClickM},
                                                              {cmbStatusWClick, cmbStatusWClickM},
                                                              {cmbStatusRClick, cmbStatusRClickM},
                                                              {cmbStatusMClick, cmbStatusMClickM}};
    for (auto [twin, field] : m_commands) {
        QComboBox *shown = nullptr;
        // Finds the visible partner of this twin in the pairs above.
        for (auto [visible, hidden] : twins)
            if (hidden == twin) shown = visible;
        // A name the menu no longer has shows the empty entry.
        const int at = (r.*field).isEmpty() ? 0 : qMax(0, twin->findText(r.*field, Qt::MatchExactly));
        // The visible combo is set as well, since only its change signal updates the twin and
        // never the other way round.
        shown->setCurrentIndex(at);
        twin->setCurrentIndex(at);
    }
    m_ActiveTab = r.ActiveTab;
    m_ActiveTabStr = r.ActiveTabStr;
    m_UnActiveTab = r.UnActiveTab;
    m_UnActiveTabStr = r.UnActiveTabStr;
    m_HiddenFile = r.HiddenFile;
    m_ReadOnlyFile = r.ReadOnlyFile;
    m_SystemFile = r.SystemFile;
    UpdatePreviews();
}

void TfrmOption::StoreControls()
{
    TTypeIni &r = *FSettings;
    for (auto [box, field] : m_checks) r.*field = box->isChecked();
    // A combo with no selection (-1) is stored as 0.
    for (auto [combo, field] : m_choices) r.*field = qMax(0, combo->currentIndex());
    for (auto [spin, field] : m_spins) {
        // interpretText commits a number that was typed but not confirmed, so it is stored too.
        spin->interpretText();
        r.*field = spin->value();
    }
    for (auto [edit, field] : m_edits) r.*field = edit->text();
    // Index 0, the empty entry, is stored as an empty name, meaning no command.
    for (auto [twin, field] : m_commands) r.*field = twin->currentIndex() > 0 ? twin->currentText() : QString();
    r.ActiveTab = m_ActiveTab;
    r.ActiveTabStr = m_ActiveTabStr;
    r.UnActiveTab = m_UnActiveTab;
    r.UnActiveTabStr = m_UnActiveTabStr;
    r.HiddenFile = m_HiddenFile;
    r.ReadOnlyFile = m_ReadOnlyFile;
    r.SystemFile = m_SystemFile;
    // The gesture flag is read from the gesture page, which owns that check box.
    r.bIsMouseG_ON = GesturePage->GestureOn();
    // Every change going to a tab of its own rules out a folder in two tabs.
    if (r.ChangeOpenTab) r.OpenNewTabDup = false;
}

void TfrmOption::UpdatePreviews()
{
    const QPalette &pal = palette();
    SetPreview(lblActiveTab, ToQColor(m_ActiveTabStr, pal), ToQColor(m_ActiveTab, pal), chkActivetabBold->isChecked(),
               chkActiveTabItalic->isChecked(), chkActivetabUnderline->isChecked());
    SetPreview(lblUnActiveTab, ToQColor(m_UnActiveTabStr, pal), ToQColor(m_UnActiveTab, pal),
               chkUnActivetabBold->isChecked(), chkUnActiveTabItalic->isChecked(),
               chkUnActivetabUnderline->isChecked());
    const QColor white(Qt::white);
    // The file samples are drawn on white with no styles, so only the chosen text colour differs
    // between them.
    SetPreview(lblHiddenFile, ToQColor(m_HiddenFile, pal), white, false, false, false);
    SetPreview(lblReadOnlyFile, ToQColor(m_ReadOnlyFile, pal), white, false, false, false);
    SetPreview(lblSystemFile, ToQColor(m_SystemFile, pal), white, false, false, false);
}

void TfrmOption::ChooseColor(TColor *color)
{
    // The previews change only when the colour dialog reports a choice.
    if (TfrmSetTabColor::ChooseColor(this, color)) UpdatePreviews();
}

// ---------------------------------------------------------------------------
// OK, Apply, Cancel

void TfrmOption::btnOKClick()
{
    // Duplicate gestures keep the dialog open and bring the gesture page to the front.
    if (!GesturePage->CheckDuplicates()) {
        PageControl->setCurrentWidget(GesturePage);
        return;
    }
    // Only a changed menu prompts; answering No leaves the menu file as it was and goes on.
    if (m_bIsChangeMenu
        && MsgBox(this, QMessageBox::Question, QStringLiteral("ユーザーメニューが変更されています。\r\n保存しますか？"),
                  QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes) {
        // The menu written is the one shown, because changing cmbSelectMenu reloads the list; a
        // failed write keeps the dialog open.
        if (!WriteUserMenu(cmbSelectMenu->currentIndex())) return;
    }
    if (!GesturePage->SaveOnOk()) return;
    // Tools.ini is written only after edits; a failed write keeps the dialog open before any
    // setting is stored.
    if (m_bToolsEdited && !WriteTools()) return;
    // Settings are stored only after every file has been saved.
    StoreControls();
    accept();
}

void TfrmOption::btnTekiyoClick()
{
    // Apply stores the controls and calls OnApply if one is set; it writes no files.
    StoreControls();
    if (OnApply) OnApply();
}

void TfrmOption::btnCancelClick()
{
    // Changes not yet stored are dropped; menu files saved with the save button stay written.
    reject();
}

// ---------------------------------------------------------------------------
// Files of the tools page and the user menus

bool TfrmOption::WriteTools()
{
    const QString fileName = m_sBaseDir + QLatin1String(kToolsFileName);
    QStringList lines = memTools->toPlainText().split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
    if (WriteListFile(fileName, lines)) return true;
    // Reports the failure and returns false, which makes btnOKClick keep the dialog open.
    MsgBox(this, QMessageBox::Warning, FileWriteFailed(fileName));
    return false;
}

void TfrmOption::btnAddToolsClick()
{
    if (edtToolName->text().isEmpty() || edtToolFileName->text().isEmpty()) return;
    // Appends a line in the form "name|path"; nothing is added unless both fields are filled.
    memTools->appendPlainText(edtToolName->text() + QLatin1Char('|') + edtToolFileName->text());
}

QString TfrmOption::UserMenuFile(int number) const
{
    return m_sBaseDir + QLatin1String(kUserMenuPrefix) + QString::number(number) + QStringLiteral(".ini");
}

void TfrmOption::SelectMenu(int number)
{
    cmbSelectMenu->setCurrentIndex(number); // loads through the change signal
}

void TfrmOption::LoadUserMenu(int number)
{
    // Unsaved changes of the menu shown before are dropped.
    m_bIsChangeMenu = false;
    // m_iShownMenu records which menu the list now holds.
    m_iShownMenu = number;
    ListView->clear();
    for (const QString &line : ReadListFile(UserMenuFile(number))) {
        auto *item = new QTreeWidgetItem(ListView);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // A line "command|caption" puts the caption in column 0 and the command in the hidden
        // column 1. A line without "|" becomes a separator row "-" with no command.
        const int bar = line.indexOf(QLatin1Char('|'));
        if (bar < 0) {
            item->setText(0, QStringLiteral("-"));
        } else {
            item->setText(0, line.mid(bar + 1));
            item->setText(1, line.left(bar));
        }
    }
}

QList<QPair<QString, QString>> TfrmOption::MenuRows() const
{
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = ListView->topLevelItem(i);
        // Each row is paired as (command name, caption); separators have an empty name.
        rows.append({item->text(1), item->text(0)});
    }
    return rows;
}

bool TfrmOption::WriteUserMenu(int number)
{
    QStringList lines;
    for (const auto &[name, caption] : MenuRows())
        lines << (name.isEmpty() ? QStringLiteral("-") : name + QLatin1Char('|') + caption);
    const QString fileName = UserMenuFile(number);
    if (!WriteListFile(fileName, lines)) {
        MsgBox(this, QMessageBox::Warning, FileWriteFailed(fileName));
        return false;
    }
    // After a successful write the menu counts as unchanged, and m_bUserMenuSaved records that a
    // menu file was written during this dialog.
    m_bIsChangeMenu = false;
    m_bUserMenuSaved = true;
    return true;
}

bool TfrmOption::btnSaveClick()
{
    // Nothing is written unless the user confirms; the result tells whether the menu was saved.
    if (MsgBox(this, QMessageBox::Question, QStringLiteral("ユーザーメニューを保存します\r\nよろしいですか？"),
               QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    return WriteUserMenu(cmbSelectMenu->currentIndex());
}

void TfrmOption::btnAddClick()
{
    // The menu is marked as changed even when no row gets added.
    m_bIsChangeMenu = true;
    QSet<QString> names;
    // Names already on the menu are collected so that a command is never added twice, whether it
    // was on the menu or chosen twice in this selection.
    for (const auto &row : MenuRows())
        if (!row.first.isEmpty()) names.insert(row.first);
    // From the last selected node to the first, as the selection was made.
    QModelIndexList selected = tvMenu->selectionModel()->selectedRows();
    for (auto it = selected.crbegin(); it != selected.crend(); ++it) {
        QTreeWidgetItem *node = tvMenu->itemFromIndex(*it);
        // Parent nodes of sub-menus are not commands and are skipped.
        if (!node || node->childCount() > 0) continue;
        // value() gives an empty name for an index outside m_sNameList, and such nodes are
        // skipped.
        const QString name = m_sNameList.value(node->data(0, Qt::UserRole).toInt());
        if (name.isEmpty() || names.contains(name)) continue;
        names.insert(name);
        auto *item = new QTreeWidgetItem(ListView, QStringList{node->text(0), name});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void TfrmOption::btnInsertSepClick()
{
    int at = -1;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        if (ListView->topLevelItem(i)->isSelected()) {
            at = i;
            break;
        }
    }
    // The separator goes before the first selected row; with none selected it goes before the last
    // row, so three unselected rows put it at index 2, and an empty list puts it at 0.
    if (at < 0) at = qMax(0, ListView->topLevelItemCount() - 1);
    auto *item = new QTreeWidgetItem(QStringList{QStringLiteral("-"), QString()});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    ListView->insertTopLevelItem(at, item);
    m_bIsChangeMenu = true;
}

void TfrmOption::btnDeleteClick()
{
    const QList<QTreeWidgetItem *> selected = ListView->selectedItems();
    if (selected.isEmpty()) return;
    // Deleting a QTreeWidgetItem removes it from the tree.
    qDeleteAll(selected);
    m_bIsChangeMenu = true;
}

void TfrmOption::MoveSelectedRows(int step)
{
    const int n = ListView->topLevelItemCount();
    bool moved = false;
    auto selectedAt = [this](int i) { return ListView->topLevelItem(i)->isSelected(); };
    // Each selected row passes one unselected neighbour; a block of
    // selected rows moves as a whole.
    for (int k = 0; k < n; ++k) {
        // Moving up scans from the top and moving down from the bottom. With rows 1 and 2 selected
        // and step -1, row 1 moves to 0 and then row 2 moves to 1, so the block stays together. A
        // selected row at the edge stays put, and so do the selected rows behind it.
        const int i = step < 0 ? k : n - 1 - k;
        const int j = i + step;
        if (j < 0 || j >= n || !selectedAt(i) || selectedAt(j)) continue;
        QTreeWidgetItem *item = ListView->takeTopLevelItem(i);
        ListView->insertTopLevelItem(j, item);
        // Taking an item out of the tree drops its selection, so it is selected again after being
        // inserted.
        item->setSelected(true);
        moved = true;
    }
    // The menu is marked as changed only if a row actually moved.
    if (moved) m_bIsChangeMenu = true;
}

void TfrmOption::btnUPClick()
{
    MoveSelectedRows(-1);
}

void TfrmOption::btnDownClick()
{
    MoveSelectedRows(1);
}

// ---------------------------------------------------------------------------
// Tab colours

void TfrmOption::RefillTabColors(int focus)
{
    lvTabColor->clear();
    const QPalette &pal = palette();
    // Every row is rebuilt from m_recTab, with both columns drawn in the entry's own colours; "○"
    // marks an entry that applies to that folder only.
    for (int i = 0; i < m_recTab.GetCount(); ++i) {
        const TRecListItemX &entry = m_recTab.GetItem(i);
        auto *item = new QTreeWidgetItem(
            lvTabColor, QStringList{entry.sPath, entry.bIsOnly ? QStringLiteral("○") : QStringLiteral("　")});
        for (int c = 0; c < 2; ++c) {
            item->setForeground(c, ToQColor(entry.clFont, pal));
            item->setBackground(c, ToQColor(entry.clBack, pal));
        }
    }
    // A focus row outside the list leaves nothing selected.
    if (focus >= 0 && focus < lvTabColor->topLevelItemCount()) {
        lvTabColor->setCurrentItem(lvTabColor->topLevelItem(focus));
        lvTabColor->topLevelItem(focus)->setSelected(true);
    }
}

void TfrmOption::btnUpTabClick()
{
    const int i = lvTabColor->currentIndex().row();
    // Nothing happens on the first row or when no row is current.
    if (i <= 0 || i >= m_recTab.GetCount()) return;
    m_recTab.Exchange(i, i - 1);
    // The selection follows the moved entry.
    RefillTabColors(i - 1);
}

void TfrmOption::btnDownTabClick()
{
    const int i = lvTabColor->currentIndex().row();
    if (i < 0 || i + 1 >= m_recTab.GetCount()) return;
    m_recTab.Exchange(i, i + 1);
    RefillTabColors(i + 1);
}

void TfrmOption::btnChangeTabClick()
{
    const int i = lvTabColor->currentIndex().row();
    if (i < 0 || i >= m_recTab.GetCount()) return;
    TRecListItemX &entry = m_recTab.GetItem(i);
    TfrmSetTabColor dialog(entry.sPath, entry.clFont, entry.clBack, entry.bIsOnly, this);
    // ExecTabColor, when set, replaces the modal run of the dialog; the entry changes only if it
    // reports success.
    const bool ok = ExecTabColor ? ExecTabColor(dialog) : dialog.exec() == QDialog::Accepted;
    if (ok) {
        entry.clFont = dialog.FontColor();
        entry.clBack = dialog.BackColor();
        entry.bIsOnly = dialog.IsOnly();
    }
    // The list is refilled even after a cancel, keeping the same row current.
    RefillTabColors(i);
}

void TfrmOption::btnDelTabClick()
{
    const int i = lvTabColor->currentIndex().row();
    if (i < 0 || i >= m_recTab.GetCount()) return;
    m_recTab.Delete(i);
    // The focus stays on the same index, or on the new last row when the last one was deleted;
    // emptying the list gives -1, so nothing is selected.
    RefillTabColors(qMin(i, m_recTab.GetCount() - 1));
}

// ---------------------------------------------------------------------------
// Browse buttons

void TfrmOption::BrowseProgram(int tag)
{
    QLineEdit *edits[] = {edtText, edtBinary, edtUnPack, edtToolFileName};
    // Tags 1 to 3 fill the start page's edits and 4 the tool path; any other tag does nothing.
    if (tag < 1 || tag > 4) return;
    QLineEdit *edit = edits[tag - 1];
    // Browsing starts in the folder of the current path, or in the dialog's default place when the
    // edit is empty.
    const QString start = edit->text().isEmpty() ? QString() : QFileInfo(edit->text()).absolutePath();
    // The false argument asks the chooser for a file rather than a folder.
    const QString chosen = PathChooser() ? PathChooser()(this, start, false) : ChooseProgram(this, start);
    if (chosen.isEmpty()) return;
    if (tag == 4) {
        // The tool's display name is the file name without its last suffix: "C:/x/notepad.exe"
        // gives "notepad".
        edtToolName->setText(QFileInfo(chosen).completeBaseName());
        edtToolFileName->setText(chosen);
    } else {
        edit->setText(chosen);
    }
}

void TfrmOption::BrowseFolder(QLineEdit *edit)
{
    const QString start = edit->text();
    // The true argument asks the chooser for a folder; browsing starts at the edit's current text.
    const QString chosen =
        PathChooser() ? PathChooser()(this, start, true) : QFileDialog::getExistingDirectory(this, QString(), start);
    // Cancelling leaves the edit unchanged.
    if (!chosen.isEmpty()) edit->setText(chosen);
}
