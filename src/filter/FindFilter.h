#pragma once
// The find bar's condition and mode as the file list's row filter, and the
// highlight test of its custom drawing.
//
// Filtering applies only while the bar is visible, the condition is not
// empty and the mode is show-only or hide; folders are filtered like files.
// A change of condition, mode or visibility is applied with Refilter of the
// file list, which asks Apply: the display names of the items are kept
// upper-cased in one buffer per listing (per order serial of the list), and
// the answers for the last few conditions are kept, so that typing and
// deleting letters answer without listing the folder or matching every name
// again. A longer plain word narrows: only names that held the shorter word
// are tested.
//
// Threads: user-interface thread only.

#include "filter/WildMatch.h"
#include "shell/ShellFileList.h"

#include <QString>

#include <deque>
#include <vector>

enum class TFindMode { fmHighLight, fmDisp, fmUnDisp, fmAll };

// highlight -> show-only -> hide -> all -> highlight.
TFindMode NextFindMode(TFindMode mode);

class TFindFilter : public TFileRowFilter
{
public:
    TFindMode Mode() const { return FMode; }
    void SetMode(TFindMode mode) { FMode = mode; }
    const QString &Condition() const { return FCondition; }
    void SetCondition(const QString &condition);
    bool BarVisible() const { return FVisible; }
    void SetBarVisible(bool visible) { FVisible = visible; }

    // Show-only or hide is in force.
    bool Filtering() const;
    // Whether an item of this display name gets the aqua background.
    bool Highlights(const QString &displayName) const;
    // Whether a name is a row under the current state.
    bool Accepts(const QString &displayName) const;

    bool Accept(TShellFileItem *item) override;
    void Apply(const std::vector<TShellFileItem *> &items, quint64 serial, std::vector<quint8> &keep) override;
    bool KeepsAll() const override { return !Filtering(); }

    // How many names the last Apply matched one by one (tests).
    size_t LastTested() const { return FLastTested; }

private:
    struct TAnswer
    {
        QString condition;
        std::vector<quint8> match;
    };
    void BuildNames(const std::vector<TShellFileItem *> &items, quint64 serial);
    const std::vector<quint8> &Matches(size_t count);
    std::u16string_view Name(size_t i) const
    {
        return std::u16string_view(FNames.data() + FStarts[i], FStarts[i + 1] - FStarts[i]);
    }

    TFindMode FMode = TFindMode::fmAll;
    QString FCondition;
    TWildMatchList FMatcher;
    bool FVisible = false;
    // The upper-cased display names of the items of FSerial, back to back.
    std::vector<char16_t> FNames;
    std::vector<quint32> FStarts;
    quint64 FSerial = ~quint64(0);
    std::deque<TAnswer> FAnswers; // the latest first
    size_t FLastTested = 0;
};
