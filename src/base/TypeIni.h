#pragma once
// The settings record and its keys in the option file.
//
// TTypeIni holds every user option; the program keeps one instance for the
// whole run (TMainForm::m_TypeIni). ReadTypeIni fills it (and the few control
// states that have no field) from an in-memory option file, WriteTypeIni
// writes the keys the options dialog owns. The layout writer of the main
// window writes the remaining keys at close ("ShortCut", "CustomToolBar",
// "ShowHiddenItem", "ShowGridLines", "TabTree", the "Menu" marks, "rdoMode").
//
// No widgets here: the functions work on a TMemIniFile and can be used from
// any thread that owns the objects.

#include "util/ColorText.h"

#include <QString>

class TMemIniFile;

struct TTypeIni
{
    TColor ActiveTab = clBtnFace;
    bool ActivetabBold = false;
    bool ActiveTabItalic = false;
    TColor ActiveTabStr = clWindowText;
    bool ActivetabUnderline = false;
    QString BinaryEditer;
    bool bIsMouseG_ON = false;
    bool ChangeIcon = false;
    bool CheckDir = false;
    int CloseMax = 10;
    QString CustomImgDir; // default: base folder + "Img" (see DefaultTypeIni)
    bool CustomToolBar = false;
    bool bIsLinkBar = false;
    bool FavTreeAddPopup = false;
    TColor HiddenFile = clGray;
    int HistMax = 10;
    QString IconDir;
    QString LaunchDir;
    bool LaunchVisible = false;
    int ListDblClick = 2;
    bool ListHotTrack = false;
    bool ListhtHandPoint = false;
    bool ListhtUnderlineCold = false;
    bool ListhtUnderlineHot = false;
    int ListMouseMUp = 1;
    int ListMouseRUp = 2;
    bool ListOldSort = false;
    bool ListRowSelect = false;
    int ListViewDblClick = 1;
    int MouseHoverTime = 0; // kept for the record's shape; not stored and not used
    bool OpenNewTabDup = false;
    bool ChangeOpenTab = true;
    int PageActiveTab = 0;
    int PageCaptionFixType = 5;
    int PageCaptionSize = 30;
    TColor ReadOnlyFile = static_cast<TColor>(0x009314FF);
    bool ShortCut = false;
    bool SortDirlist = false;
    bool StartLogList = false;
    int Style = 1;
    TColor SystemFile = static_cast<TColor>(0x00D1CE00);
    int TabDnD = 1;
    bool TabCaption = true;
    int TabInsertPos = 1;
    bool TabMultiLine = true;
    bool TabOwnerDraw = false;
    int TabPosition = 1;
    bool TabWheel = false;
    int TabWidth = 80;
    bool TabWidthEnabled = true;
    QString TextEditer;
    bool TreeAutoExpand = false;
    bool TreeHotTrack = false;
    int TreeViewChangeDelay = 0;
    TColor UnActiveTab = clBtnFace;
    bool UnActivetabBold = false;
    bool UnActiveTabItalic = false;
    TColor UnActiveTabStr = clWindowText;
    bool UnActivetabUnderline = false;
    QString UnPack;
    QString ListViewMClick = QStringLiteral("mnuShowDispDirSelect");
    QString StatusMClick;
    QString StatusRClick;
    QString StatusWClick;

    bool operator==(const TTypeIni &) const = default;
};

// Option-file values that go straight to controls instead of the record.
struct TOptionControlState
{
    bool ShowHiddenItem = true; // folder tree includes hidden folders
    bool ShowGridLines = false; // file list grid lines
    bool TabTree = true;        // side pane visible
    bool mnuFavoriteStandard = false;
    bool mnuFavTreeDbl = false;
    bool mnulstCloseDbl = false;
    bool mnulstHistDbl = false;
    int rdoMode = 0; // 0 copy, anything else move

    bool operator==(const TOptionControlState &) const = default;
};

// Value ranges the rest of the program relies on. A stored value outside
// them is clamped on reading, so a hand-edited file cannot hand a negative
// history limit or a zero tab width to the controls.
namespace TypeIniRange {
constexpr int PageCaptionSizeMin = 0, PageCaptionSizeMax = 256;
constexpr int CloseMaxMin = 0, CloseMaxMax = 99;
constexpr int HistMaxMin = 0, HistMaxMax = 256;
constexpr int TabWidthMin = 50, TabWidthMax = 256;
constexpr int ChangeDelayMin = 0, ChangeDelayMax = 9999;
} // namespace TypeIniRange

// The defaults; baseFolder ends with "/" and gives CustomImgDir.
TTypeIni DefaultTypeIni(const QString &baseFolder);

// Reads every option key, in table order. A missing key or a value that does
// not convert gives the default; numbers outside their range are clamped;
// a choice outside its list of values gives the default.
void ReadTypeIni(const TMemIniFile &ini, const QString &baseFolder, TTypeIni *rec, TOptionControlState *controls);

// Writes the keys the options dialog owns, in table order. Other sections
// and keys of the file are left as they are.
void WriteTypeIni(TMemIniFile &ini, const TTypeIni &rec);
