#pragma once
// The tab colour list (TRecordListX of TRecListItemX) and its file
// "TabColor.ini": one line per entry, "path|font colour|back colour|0 or 1",
// colours as colour names or "$00BBGGRR". Earlier entries take precedence.

#include "util/ColorText.h"
#include "util/RecordList.h"

struct TRecListItemX
{
    QString sPath;
    TColor clFont = 0;
    TColor clBack = 0;
    bool bIsOnly = false; // this folder only; otherwise every path containing sPath
};

class TRecordListX : public TRecordListBase<TRecListItemX>
{};

// Colours given to an entry whose colour text does not convert: the
// defaults of inactive tabs.
constexpr TColor TabColorDefaultFont = clWindowText;
constexpr TColor TabColorDefaultBack = clBtnFace;

QStringList FormatTabColorLines(const TRecordListX &list);
// Appends an entry for every line of four fields or more; the fields are
// split at every "|", and the last three are the colours and the flag, so
// a path holding "|" survives. Lines of fewer fields are skipped.
void ParseTabColorLines(const QStringList &lines, TRecordListX &list);

// Appends the entries of the file; false (list unchanged) when it is missing
// or unreadable.
bool ReadTabColorFile(const QString &path, TRecordListX &list);
// UTF-16 LE with BOM, CR LF, replaced atomically.
bool WriteTabColorFile(const QString &path, const TRecordListX &list);
