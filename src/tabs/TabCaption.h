#pragma once
// What a tab shows: its caption from its path, and the colours of an
// inactive tab from the tab colour list. Pure functions of their inputs.

#include "util/ColorText.h"

#include <QString>

class TRecordList;
class TRecordListX;
struct TTypeIni;

// The caption of a tab:
// 1. with TabCaption on, the title of the first favorite whose path equals
//    the tab path (case ignored) and whose title differs from its own path;
// 2. with PageCaptionFixType 0..4, StrStretch of the path to PageCaptionSize
//    with the style of that ordinal;
// 3. otherwise (5, folder name only) the part after the last delimiter; the
//    whole path when that is empty (the root) or the path is a parsing name
//    beginning with ":".
// `favorites` may be null.
QString TabCaptionFor(const QString &path, const TTypeIni &settings, const TRecordList *favorites,
                      QChar delimiter = u'/');

// Colours of an inactive tab from the list: the first entry that matches
// (bIsOnly: the path equals sPath, else the path contains sPath; case
// ignored). False when none does; the colours are then left alone.
bool TabColorFor(const QString &path, const TRecordListX &list, TColor *font, TColor *back);

// Position of the entry whose path equals `path` (case ignored); -1 if none.
int TabColorIndexOf(const QString &path, const TRecordListX &list);
