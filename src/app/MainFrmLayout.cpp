// Layout keys of the option file: window geometry, side pane, bands and bar
// visibility, and the view-state commands.

#include "app/CoolBand.h"
#include "app/MainFrm.h"
#include "app/MainMenu.h"
#include "base/MsgBox.h"
#include "shell/ui/ShellListViewEx.h"
#include "shell/ui/ShellTreeViewEx.h"
#include "util/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <algorithm>

namespace {

const QString kToolBar = QStringLiteral("ToolBar");
const QString kTBarCustom = QStringLiteral("TBarCustom");
const QString kOption = QStringLiteral("Option");
const QString kMenu = QStringLiteral("Menu");

constexpr int kDefaultBandWidth = 765;
// Bounds that keep a damaged file from producing an unusable window.
constexpr int kMinWindowSide = 100;
constexpr int kMaxExtent = 32767;

QString Key(const char *prefix, int i)
{
    return QLatin1String(prefix) + QString::number(i);
}

// Names of the side-pane button visibility keys, by button.
const char *const kButtonKeys[] = {"tBtnTreeVisible",  "tBtnFavVisible", "tBtnTabVisible",    "tBtnHistVisible",
                                   "tBtnCloseVisible", "tBtnFCAVisible", "tBtnFilterVisible", "tBtnViewPainVisible"};

} // namespace

// ---------------------------------------------------------------------------
// Band arrangement

TMainForm::TBandArrangement TMainForm::CurrentBands() const
{
    TBandArrangement result;
    result.order = m_bandOrder;

    // Once shown, the user may have dragged bands to other places: the shown
    // bands take the tracked positions of shown bands in screen order, and a
    // shown band starts a row when it sits lower than the one before it.
    QHash<int, bool> geometricBreak;
    if (m_bFirstShown) {
        QList<TCoolBand *> shown;
        for (TCoolBand *band : m_bands) {
            if (band->isVisibleTo(this)) shown.append(band);
        }
        std::sort(shown.begin(), shown.end(), [](const TCoolBand *a, const TCoolBand *b) {
            if (a->y() != b->y()) return a->y() < b->y();
            return a->x() < b->x();
        });
        int next = 0;
        for (int &id : result.order) {
            if (m_bands[id]->isVisibleTo(this)) id = shown[next++]->BandId();
        }
        for (int i = 0; i < shown.size(); ++i)
            geometricBreak.insert(shown[i]->BandId(), i == 0 || shown[i]->y() != shown[i - 1]->y());
    }
    for (int id : result.order) {
        const TCoolBand *band = m_bands[id];
        const bool shown = m_bFirstShown && band->isVisibleTo(this);
        result.breaks.append(geometricBreak.value(id, m_bandBreak[id]));
        result.widths.append(shown ? band->width() : band->BandWidth());
    }
    return result;
}

QList<int> TMainForm::BandOrder() const
{
    return CurrentBands().order;
}

bool TMainForm::BandBreak(int position) const
{
    return CurrentBands().breaks.value(position, true);
}

int TMainForm::BandWidth(int position) const
{
    return CurrentBands().widths.value(position, kDefaultBandWidth);
}

void TMainForm::ArrangeBands(const QList<int> &order)
{
    // Take every band out and put them back in order; removing a band hides
    // it, so each keeps its own visibility.
    std::array<bool, BandCount> hidden{};
    for (TCoolBand *band : m_bands) {
        hidden[band->BandId()] = band->isHidden();
        removeToolBar(band);
    }
    for (int i = 0; i < order.size(); ++i) {
        TCoolBand *band = m_bands[order[i]];
        if (i > 0 && m_bandBreak[band->BandId()]) addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, band);
        band->setVisible(!hidden[band->BandId()]);
    }
    m_bandOrder = order;
    // Band geometry is read back when the layout is written; bring it up to
    // date now rather than at the next event.
    layout()->activate();
}

void TMainForm::ApplyBandLayout(const TMemIniFile &ini, const QString &section)
{
    const TBandArrangement current = CurrentBands();
    QList<int> order = current.order;
    for (int i = 0; i < order.size(); ++i) m_bandBreak[order[i]] = current.breaks[i];

    for (int i = 0; i < BandCount; ++i) {
        const int id = ini.ReadInteger(section, Key("CoolBarID", i), i);
        const int from = order.indexOf(id);
        if (from >= 0 && from != i) order.move(from, i); // an ID of no band leaves the order as it is
        TCoolBand *band = m_bands[order[i]];
        m_bandBreak[band->BandId()] = ini.ReadBool(section, Key("CoolBarBreak", i), true);
        const int width = ini.ReadInteger(section, Key("CoolBarWidth", i), kDefaultBandWidth);
        band->SetBandWidth(std::clamp(width, 0, kMaxExtent));
    }
    ArrangeBands(order);
}

void TMainForm::ReadBandLayout()
{
    const TMemIniFile ini(IniFileName());
    ApplyBandLayout(ini, QStringLiteral("Form"));
}

// ---------------------------------------------------------------------------
// Reading and writing the layout

void TMainForm::ReadLayout(const QString &section)
{
    ReadLayout(TMemIniFile(IniFileName()), section);
}

void TMainForm::ReadLayout(const TMemIniFile &ini, const QString &section)
{
    const int top = ini.ReadInteger(section, QStringLiteral("Top"), 0);
    const int left = ini.ReadInteger(section, QStringLiteral("Left"), 0);
    const int height = ini.ReadInteger(section, QStringLiteral("Height"), 600);
    const int width = ini.ReadInteger(section, QStringLiteral("Width"), 800);
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    const QSize size(std::clamp(width, kMinWindowSide, kMaxExtent), std::clamp(height, kMinWindowSide, kMaxExtent));
    QPoint pos(std::clamp(left, -kMaxExtent, kMaxExtent), std::clamp(top, -kMaxExtent, kMaxExtent));
    // A window that would lie wholly outside every screen (a screen removed
    // since, or a damaged file) comes back to the top left corner.
    bool onScreen = QGuiApplication::screens().isEmpty();
    for (const QScreen *screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableVirtualGeometry().intersects(QRect(pos, size));
    if (!onScreen) pos = QPoint(0, 0);
    resize(size);
    move(pos);

    int paneWidth = ini.ReadInteger(section, QStringLiteral("Splitter1"), 256);
    if (paneWidth < 2) paneWidth = 1;
    SetSidePaneWidth(std::min(paneWidth, kMaxExtent));
    m_iFavTreeHeight = ini.ReadInteger(section, QStringLiteral("FavTreeHeight"), 144);
    m_ilstCloseHeight = ini.ReadInteger(section, QStringLiteral("lstCloseHeight"), 168);
    m_imemHistoryHeight = ini.ReadInteger(section, QStringLiteral("memHistoryHeight"), 30);

    // 2 maximized; 1 (minimized) starts as a normal window, since a window
    // that opens minimized looks as if the program did not start.
    const int state = ini.ReadInteger(section, QStringLiteral("WindowState"), 0);
    if (state == 2) setWindowState(windowState() | Qt::WindowMaximized);

    m_bandWanted[0] = ini.ReadBool(kToolBar, QStringLiteral("AddressVisible"), true);
    const bool toolCaptions = ini.ReadBool(kToolBar, QStringLiteral("ShowCaptions"), true);
    m_bandWanted[2] = ini.ReadBool(kToolBar, QStringLiteral("DriveVisible"), true);
    m_bandWanted[4] = ini.ReadBool(kToolBar, QStringLiteral("LinkVisible"), true);
    m_TypeIni.bIsLinkBar = m_bandWanted[4];
    const bool toolImages = ini.ReadBool(kToolBar, QStringLiteral("ShowImages"), true);
    const bool customCaptions = ini.ReadBool(kTBarCustom, QStringLiteral("ShowCaptions"), true);
    const bool customImages = ini.ReadBool(kTBarCustom, QStringLiteral("ShowImages"), true);
    m_bandWanted[1] = true;
    SetToolBarStyle(toolCaptions, toolImages);
    SetCustomBarStyle(customCaptions, customImages);
    for (int id = 0; id < BandCount; ++id) UpdateBandVisibility(id);

    ApplyBandLayout(ini, section);

    QList<QAction *> buttons;
    for (int page = 0; page < PanePageCount; ++page) buttons.append(PaneButton(page));
    buttons.append(tBtnViewPain);
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setVisible(ini.ReadBool(kToolBar, QLatin1String(kButtonKeys[i]), true));
    tBarTree->setVisible(ini.ReadBool(kToolBar, QStringLiteral("tBarTreeVisible"), true));
    SyncViewChecks();
}

bool TMainForm::WriteLayout(const QString &section)
{
    // Only a window that has been on screen has a layout worth keeping.
    if (!m_bFirstShown) return true;
    try {
        TMemIniFile ini(IniFileName());

        int state = 0;
        if (isMinimized()) state = 1;
        else if (isMaximized() || isFullScreen()) state = 2;
        ini.WriteInteger(section, QStringLiteral("WindowState"), state);
        if (state == 0) {
            ini.WriteInteger(section, QStringLiteral("Top"), pos().y());
            ini.WriteInteger(section, QStringLiteral("Left"), pos().x());
            ini.WriteInteger(section, QStringLiteral("Height"), height());
            ini.WriteInteger(section, QStringLiteral("Width"), width());
            ini.WriteInteger(section, QStringLiteral("Splitter1"), SidePaneWidth());
            ini.WriteInteger(section, QStringLiteral("FavTreeHeight"), m_iFavTreeHeight);
            ini.WriteInteger(section, QStringLiteral("lstCloseHeight"), m_ilstCloseHeight);
            ini.WriteInteger(section, QStringLiteral("memHistoryHeight"), m_imemHistoryHeight);
        }
        // A maximized or minimized window leaves the geometry keys as they
        // are: the file keeps the last normal geometry written.
        const TBandArrangement bands = CurrentBands();
        for (int i = 0; i < bands.order.size(); ++i) {
            ini.WriteInteger(section, Key("CoolBarID", i), bands.order[i]);
            ini.WriteBool(section, Key("CoolBarBreak", i), bands.breaks[i]);
            ini.WriteInteger(section, Key("CoolBarWidth", i), bands.widths[i]);
        }

        ini.WriteBool(kOption, QStringLiteral("ShowHiddenItem"), ShellTreeViewEx->IncludeHidden());
        ini.WriteBool(kToolBar, QStringLiteral("AddressVisible"), m_bandWanted[0]);
        ini.WriteBool(kToolBar, QStringLiteral("ShowCaptions"), m_bToolBarCaptions);
        ini.WriteBool(kToolBar, QStringLiteral("ShowImages"), m_bToolBarImages);
        ini.WriteBool(kToolBar, QStringLiteral("DriveVisible"), m_bandWanted[2]);
        ini.WriteBool(kToolBar, QStringLiteral("LinkVisible"), m_bandWanted[4]);
        ini.WriteBool(kOption, QStringLiteral("ShortCut"), m_TypeIni.ShortCut);
        ini.WriteBool(kTBarCustom, QStringLiteral("ShowCaptions"), m_bCustomCaptions);
        ini.WriteBool(kTBarCustom, QStringLiteral("ShowImages"), m_bCustomImages);
        ini.WriteBool(kOption, QStringLiteral("CustomToolBar"), m_TypeIni.CustomToolBar);
        auto checked = [this](const char *name) {
            const QAction *a = FindCommand(QString::fromLatin1(name));
            return a && a->isChecked();
        };
        ini.WriteBool(kMenu, QStringLiteral("mnuFavoriteStandard"), checked("mnuFav2Standard"));
        ini.WriteBool(kMenu, QStringLiteral("mnuFavTreeDbl"), mnuFavTreeDbl->isChecked());
        ini.WriteBool(kMenu, QStringLiteral("mnulstCloseDbl"), mnulstCloseDbl->isChecked());
        ini.WriteBool(kMenu, QStringLiteral("mnulstHistDbl"), mnulstHistDbl->isChecked());
        ini.WriteBool(kMenu, QStringLiteral("mnuShowGrid"), checked("mnuShowGrid"));
        ini.WriteBool(kOption, QStringLiteral("TabTree"), IsSidePaneVisible());
        ini.WriteBool(kOption, QStringLiteral("ShowGridLines"), m_bShowGridLines);

        QList<const QAction *> buttons;
        for (int page = 0; page < PanePageCount; ++page) buttons.append(PaneButton(page));
        buttons.append(tBtnViewPain);
        for (int i = 0; i < buttons.size(); ++i)
            ini.WriteBool(kToolBar, QLatin1String(kButtonKeys[i]), buttons[i]->isVisible());
        ini.WriteBool(kToolBar, QStringLiteral("tBarTreeVisible"), !tBarTree->isHidden());
        ini.WriteInteger(QStringLiteral("FCA"), QStringLiteral("rdoMode"), m_iFCAMode != 0 ? 1 : 0);

        return ini.UpdateFile(); // a file that cannot be written keeps its old layout
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// View-state commands

void TMainForm::mnuSettingSaveClick()
{
    if (MsgBox(this, QMessageBox::Question,
               QStringLiteral("フォームの大きさ、ツリーの幅、リストの状態を保存します。\r\nよろしいですか？"),
               QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const bool layout = WriteLayout(QStringLiteral("DefaultForm"));
    if (!ShellListViewEx->SaveSetting(QStringLiteral("DefaultShellFileSetting")) || !layout) {
        QApplication::beep();
        MsgBox(this, QMessageBox::Warning, WriteFailedText(IniFileName()));
    }
}

void TMainForm::mnuSettingLoadClick()
{
    ReadLayout(QStringLiteral("DefaultForm"));
    ShellListViewEx->LoadSetting(QStringLiteral("DefaultShellFileSetting"));
    // The drop targets are re-attached with the file commands.
}
