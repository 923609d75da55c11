/*
 * Implements the row filter behind the find bar: the mode cycle, per-name tests, and a batch path
 * for whole listings. Apply upper-cases every caption once into a flat buffer (BuildNames) and
 * reuses it while serial and count match. Matches returns a 0/1 vector per condition, kept in a
 * most-recent-first cache, and can test only rows a wider cached answer matched. Rows are filtered
 * only while the bar is visible with a non-empty condition in show or hide mode; otherwise every
 * row is kept.
 */
#include "filter/FindFilter.h"

#include "shell/ShellFileItem.h"

namespace {
// The answer cache holds at most this many conditions; the least recently used is dropped.
constexpr size_t kAnswersKept = 8;
}

TFindMode NextFindMode(TFindMode mode)
{
    switch (mode) {
    case TFindMode::fmHighLight: return TFindMode::fmDisp;
    case TFindMode::fmDisp: return TFindMode::fmUnDisp;
    case TFindMode::fmUnDisp: return TFindMode::fmAll;
    case TFindMode::fmAll: return TFindMode::fmHighLight;
    }
    // Reached only for values outside the four cases.
    return TFindMode::fmAll;
}

void TFindFilter::SetCondition(const QString &condition)
{
    // While FCondition is null the matcher is always rebuilt, even for an equal string.
    if (condition == FCondition && !FCondition.isNull()) return;
    FCondition = condition;
    FMatcher = TWildMatchList(condition);
}

bool TFindFilter::Filtering() const
{
    return FVisible && !FCondition.isEmpty() && (FMode == TFindMode::fmDisp || FMode == TFindMode::fmUnDisp);
}

bool TFindFilter::Highlights(const QString &displayName) const
{
    return FVisible && FMode == TFindMode::fmHighLight && !FCondition.isEmpty() && FMatcher.Match(displayName);
}

bool TFindFilter::Accepts(const QString &displayName) const
{
    if (!Filtering()) return true;
    // Show mode keeps names that match, hide mode keeps names that do not.
    return FMatcher.Match(displayName) == (FMode == TFindMode::fmDisp);
}

bool TFindFilter::Accept(TShellFileItem *item)
{
    return !Filtering() || Accepts(item->Caption());
}

void TFindFilter::BuildNames(const std::vector<TShellFileItem *> &items, quint64 serial)
{
    // Reused only for the same serial and a table sized for this count; a rebuild also drops every
    // cached answer, since row indexes may have changed.
    if (serial == FSerial && FStarts.size() == items.size() + 1) return;
    FAnswers.clear();
    FNames.clear();
    FStarts.clear();
    FStarts.reserve(items.size() + 1);
    FNames.reserve(items.size() * 16);
    for (TShellFileItem *item : items) {
        // FStarts[i] is where name i begins and the final entry is the end: captions "ab" and "c"
        // give FNames "ABC" and FStarts {0, 2, 3}.
        FStarts.push_back(quint32(FNames.size()));
        const QString caption = item->Caption();
        const char16_t *p = reinterpret_cast<const char16_t *>(caption.utf16());
        for (qsizetype i = 0; i < caption.size(); ++i) FNames.push_back(WildUpper(p[i]));
    }
    FStarts.push_back(quint32(FNames.size()));
    FSerial = serial;
}

const std::vector<quint8> &TFindFilter::Matches(size_t count)
{
    // FLastTested counts names tested in this call, so a cache hit leaves it at 0.
    FLastTested = 0;
    for (auto it = FAnswers.begin(); it != FAnswers.end(); ++it) {
        if (it->condition != FCondition) continue;
        // A hit moves to the front, keeping the cache in most-recent order.
        if (it != FAnswers.begin()) {
            TAnswer answer = std::move(*it);
            FAnswers.erase(it);
            FAnswers.push_front(std::move(answer));
        }
        return FAnswers.front().match;
    }
    // A longer plain word only narrows what a shorter one inside it matched.
    const TAnswer *wider = nullptr;
    const std::u16string &word = FMatcher.PlainWord();
    if (!word.empty()) {
        for (const TAnswer &answer : FAnswers) {
            const TWildMatchList old(answer.condition);
            // Picks the longest cached condition whose plain word lies inside the current one:
            // with "ab" cached, "abc" tests only the rows "ab" matched.
            if (!old.PlainWord().empty() && word.find(old.PlainWord()) != std::u16string::npos
                && (!wider || answer.condition.size() > wider->condition.size()))
                wider = &answer;
        }
    }
    TAnswer answer;
    answer.condition = FCondition;
    answer.match.assign(count, 0);
    if (wider) {
        for (size_t i = 0; i < count; ++i) {
            // Rows the wider condition did not match stay 0 without being tested.
            if (!wider->match[i]) continue;
            ++FLastTested;
            answer.match[i] = FMatcher.MatchUpper(Name(i));
        }
    } else {
        FLastTested = count;
        for (size_t i = 0; i < count; ++i) answer.match[i] = FMatcher.MatchUpper(Name(i));
    }
    FAnswers.push_front(std::move(answer));
    if (FAnswers.size() > kAnswersKept) FAnswers.pop_back();
    // The reference points into the cache and is valid only until FAnswers next changes.
    return FAnswers.front().match;
}

void TFindFilter::Apply(const std::vector<TShellFileItem *> &items, quint64 serial, std::vector<quint8> &keep)
{
    // Not filtering: every row is kept, and no names are built.
    if (!Filtering()) {
        FLastTested = 0;
        keep.assign(items.size(), 1);
        return;
    }
    BuildNames(items, serial);
    const std::vector<quint8> &match = Matches(items.size());
    keep.resize(items.size());
    const quint8 want = FMode == TFindMode::fmDisp ? 1 : 0;
    for (size_t i = 0; i < items.size(); ++i) keep[i] = match[i] == want;
}
