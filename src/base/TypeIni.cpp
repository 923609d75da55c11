/*
 * Reads and writes the option file's settings by walking one table, kKeys, in which each entry
 * names a section, a key, a kind and the member pointer to fill. ReadTypeIni starts from
 * DefaultTypeIni, reads every key with the current value as its default and applies the entry's
 * range rule. Keys of the control kinds go to TOptionControlState instead of TTypeIni.
 * WriteTypeIni writes back only entries whose dialog flag is set, in table order.
 */
#include "base/TypeIni.h"

#include "util/IniFile.h"

#include <algorithm>
#include <type_traits>

namespace {

// Picks which member pointer of KeyDef is used and how the value is read and written.
enum class Kind { Bool, Int, Color, String, ControlBool, ControlInt };
// Clamp: a number with a range. Choice: one of a list of values 0..hi; any
// other number is a stale or hand-edited value and reads as the default.
enum class Range { None, Clamp, Choice };

// Exactly one member pointer is set, the one matching kind; the rest stay null and are never
// dereferenced for that entry.
struct KeyDef
{
    const char *section;
    const char *key;
    Kind kind;
    bool TTypeIni::*boolField = nullptr;
    int TTypeIni::*intField = nullptr; // also the colours (TColor is a 32-bit int)
    QString TTypeIni::*stringField = nullptr;
    bool TOptionControlState::*controlBool = nullptr;
    int TOptionControlState::*controlInt = nullptr;
    Range range = Range::None;
    int lo = 0;
    int hi = 0;
    bool dialog = true; // written by the options dialog; false: written at close
};

// Colour entries store an int TTypeIni::* pointer, so this assertion stops the build if TColor
// ever differs from int.
static_assert(std::is_same_v<TColor, int>, "colours share the integer fields of the key table");

// dialog defaults to true; ShortCut and CustomToolBar pass false, so WriteTypeIni leaves them out.
constexpr KeyDef B(const char *s, const char *k, bool TTypeIni::*f, bool dialog = true)
{
    KeyDef d{s, k, Kind::Bool};
    d.boolField = f;
    d.dialog = dialog;
    return d;
}
constexpr KeyDef I(const char *s, const char *k, int TTypeIni::*f)
{
    KeyDef d{s, k, Kind::Int};
    d.intField = f;
    return d;
}
// A value outside [lo, hi] moves to the nearer bound: with lo 1 and hi 10, 25 reads as 10.
constexpr KeyDef Clamp(const char *s, const char *k, int TTypeIni::*f, int lo, int hi)
{
    KeyDef d = I(s, k, f);
    d.range = Range::Clamp;
    d.lo = lo;
    d.hi = hi;
    return d;
}
// lo stays 0, so 0 to last are valid: with last 2, a stored 3 or -1 reads as the default instead.
constexpr KeyDef Choice(const char *s, const char *k, int TTypeIni::*f, int last)
{
    KeyDef d = I(s, k, f);
    d.range = Range::Choice;
    d.hi = last;
    return d;
}
// Colours live in intField but go through string conversion in both directions.
constexpr KeyDef C(const char *s, const char *k, TColor TTypeIni::*f)
{
    KeyDef d{s, k, Kind::Color};
    d.intField = f;
    return d;
}
constexpr KeyDef S(const char *s, const char *k, QString TTypeIni::*f)
{
    KeyDef d{s, k, Kind::String};
    d.stringField = f;
    return d;
}
// Control entries always have dialog false, and the writer has no case for them anyway.
constexpr KeyDef CB(const char *s, const char *k, bool TOptionControlState::*f)
{
    KeyDef d{s, k, Kind::ControlBool};
    d.controlBool = f;
    d.dialog = false;
    return d;
}
constexpr KeyDef CI(const char *s, const char *k, int TOptionControlState::*f)
{
    KeyDef d{s, k, Kind::ControlInt};
    d.controlInt = f;
    d.dialog = false;
    return d;
}

using R = TTypeIni;
using CS = TOptionControlState;
namespace Rg = TypeIniRange;

// Every key of the option file's settings, in file order.
const KeyDef kKeys[] = {
    B("Option", "ListHotTrack", &R::ListHotTrack),
    B("Option", "TreeHotTrack", &R::TreeHotTrack),
    B("Option", "TreeAutoExpand", &R::TreeAutoExpand),
    B("Option", "ListOldSort", &R::ListOldSort),
    B("Option", "ListRowSelect", &R::ListRowSelect),
    B("Option", "SortDirlist", &R::SortDirlist),
    Choice("Option", "PageCaptionFixType", &R::PageCaptionFixType, 5),
    Clamp("Option", "PageCaptionSize", &R::PageCaptionSize, Rg::PageCaptionSizeMin, Rg::PageCaptionSizeMax),
    Choice("Option", "ListDblClick", &R::ListDblClick, 2),
    Choice("Option", "ListMouseRUp", &R::ListMouseRUp, 5),
    Choice("Option", "ListMouseMUp", &R::ListMouseMUp, 5),
    B("Option", "StartLogList", &R::StartLogList),
    Choice("Option", "PageActiveTab", &R::PageActiveTab, 6),
    B("Option", "OpenNewTabDup", &R::OpenNewTabDup),
    B("Option", "ChangeOpenTab", &R::ChangeOpenTab),
    B("Option", "MouseGesture", &R::bIsMouseG_ON),
    B("Option", "ShortCut", &R::ShortCut, false),
    Clamp("Option", "CloseMax", &R::CloseMax, Rg::CloseMaxMin, Rg::CloseMaxMax),
    Clamp("Option", "HistMax", &R::HistMax, Rg::HistMaxMin, Rg::HistMaxMax),
    S("Option", "TextEditer", &R::TextEditer),
    S("Option", "BinaryEditer", &R::BinaryEditer),
    S("Option", "UnPack", &R::UnPack),
    B("Option", "CheckDir", &R::CheckDir),
    B("Option", "TabWheel", &R::TabWheel),
    S("Option", "LaunchDir", &R::LaunchDir),
    B("Option", "LaunchVisible", &R::LaunchVisible),
    Choice("Option", "TabDnD", &R::TabDnD, 2),
    Choice("Option", "TabInsertPos", &R::TabInsertPos, 3),
    B("Option", "ChangeIcon", &R::ChangeIcon),
    S("Option", "IconDir", &R::IconDir),
    B("Option", "CustomToolBar", &R::CustomToolBar, false),
    S("Option", "CustomImgDir", &R::CustomImgDir),
    B("Option", "TabWidthEnabled", &R::TabWidthEnabled),
    Clamp("Option", "TabWidth", &R::TabWidth, Rg::TabWidthMin, Rg::TabWidthMax),
    B("Option", "FavTreeAddPopup", &R::FavTreeAddPopup),
    B("Option", "TabMultiLine", &R::TabMultiLine),
    B("Option", "TabCaption", &R::TabCaption),
    CB("Option", "ShowHiddenItem", &CS::ShowHiddenItem),
    CB("Option", "ShowGridLines", &CS::ShowGridLines),
    CB("Option", "TabTree", &CS::TabTree),
    S("Option", "ListViewMClick", &R::ListViewMClick),
    S("Option", "StatusMClick", &R::StatusMClick),
    S("Option", "StatusRClick", &R::StatusRClick),
    S("Option", "StatusWClick", &R::StatusWClick),

    B("Colors", "TabOwnerDraw", &R::TabOwnerDraw),
    C("Colors", "ActiveTab", &R::ActiveTab),
    C("Colors", "ActiveTabStr", &R::ActiveTabStr),
    C("Colors", "UnActiveTab", &R::UnActiveTab),
    C("Colors", "UnActiveTabStr", &R::UnActiveTabStr),
    C("Colors", "HiddenFile", &R::HiddenFile),
    C("Colors", "ReadOnlyFile", &R::ReadOnlyFile),
    C("Colors", "SystemFile", &R::SystemFile),

    B("TabOwnerDrawOption", "ActivetabBold", &R::ActivetabBold),
    B("TabOwnerDrawOption", "ActiveTabItalic", &R::ActiveTabItalic),
    B("TabOwnerDrawOption", "ActivetabUnderline", &R::ActivetabUnderline),
    B("TabOwnerDrawOption", "UnActivetabBold", &R::UnActivetabBold),
    B("TabOwnerDrawOption", "UnActiveTabItalic", &R::UnActiveTabItalic),
    B("TabOwnerDrawOption", "UnActivetabUnderline", &R::UnActivetabUnderline),

    Choice("PageOption", "Style", &R::Style, 2),
    Choice("PageOption", "TabPosition", &R::TabPosition, 1),

    B("ListView", "htHandPoint", &R::ListhtHandPoint),
    B("ListView", "htUnderlineCold", &R::ListhtUnderlineCold),
    B("ListView", "htUnderlineHot", &R::ListhtUnderlineHot),
    Choice("ListView", "DblClick", &R::ListViewDblClick, 7),

    Clamp("TreeView", "ChangeDelay", &R::TreeViewChangeDelay, Rg::ChangeDelayMin, Rg::ChangeDelayMax),

    CB("Menu", "mnuFavoriteStandard", &CS::mnuFavoriteStandard),
    CB("Menu", "mnuFavTreeDbl", &CS::mnuFavTreeDbl),
    CB("Menu", "mnulstCloseDbl", &CS::mnulstCloseDbl),
    CB("Menu", "mnulstHistDbl", &CS::mnulstHistDbl),

    CI("FCA", "rdoMode", &CS::rdoMode),
};

// def is used only by Choice; Clamp never falls back to it.
int ApplyRange(const KeyDef &d, int value, int def)
{
    switch (d.range) {
    case Range::Clamp: return std::clamp(value, d.lo, d.hi);
    case Range::Choice: return value >= d.lo && value <= d.hi ? value : def;
    case Range::None: break;
    }
    return value;
}

} // namespace

TTypeIni DefaultTypeIni(const QString &baseFolder)
{
    TTypeIni rec;
    // baseFolder is joined without a separator: "/opt/x/" gives "/opt/x/Img".
    rec.CustomImgDir = baseFolder + QStringLiteral("Img");
    return rec;
}

// Reads into locals and assigns at the end, so either output pointer may be null and only the
// other one is filled.
void ReadTypeIni(const TMemIniFile &ini, const QString &baseFolder, TTypeIni *rec, TOptionControlState *controls)
{
    TTypeIni r = DefaultTypeIni(baseFolder);
    TOptionControlState cs;
    for (const KeyDef &d : kKeys) {
        const QString section = QLatin1StringView(d.section);
        const QString key = QLatin1StringView(d.key);
        switch (d.kind) {
        case Kind::Bool: r.*d.boolField = ini.ReadBool(section, key, r.*d.boolField); break;
        case Kind::Int: {
            // The current value is the default, so a missing key keeps it; a Choice value out of
            // range falls back to it too.
            const int def = r.*d.intField;
            r.*d.intField = ApplyRange(d, ini.ReadInteger(section, key, def), def);
            break;
        }
        case Kind::Color:
            // Only an existing key is parsed, so a missing one keeps the default colour; the
            // current colour is passed as the fallback.
            if (ini.ValueExists(section, key))
                r.*d.intField = StringToColorDef(ini.ReadString(section, key, QString()), r.*d.intField);
            break;
        case Kind::String: r.*d.stringField = ini.ReadString(section, key, r.*d.stringField); break;
        case Kind::ControlBool: cs.*d.controlBool = ini.ReadBool(section, key, cs.*d.controlBool); break;
        // Control integers get no range check.
        case Kind::ControlInt: cs.*d.controlInt = ini.ReadInteger(section, key, cs.*d.controlInt); break;
        }
    }
    if (rec) *rec = std::move(r);
    if (controls) *controls = cs;
}

void WriteTypeIni(TMemIniFile &ini, const TTypeIni &rec)
{
    // Each key is written in table order, regardless of whether it was in the file before.
    for (const KeyDef &d : kKeys) {
        if (!d.dialog) continue;
        const QString section = QLatin1StringView(d.section);
        const QString key = QLatin1StringView(d.key);
        switch (d.kind) {
        case Kind::Bool: ini.WriteBool(section, key, rec.*d.boolField); break;
        // Integers are written as stored, without range checks.
        case Kind::Int: ini.WriteInteger(section, key, rec.*d.intField); break;
        case Kind::Color: ini.WriteString(section, key, ColorToString(rec.*d.intField)); break;
        case Kind::String: ini.WriteString(section, key, rec.*d.stringField); break;
        // Control keys are never written here.
        case Kind::ControlBool:
        case Kind::ControlInt: break;
        }
    }
}
