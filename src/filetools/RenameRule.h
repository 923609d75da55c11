#pragma once
// The batch rename's name rule: a numbered series with fixed texts before
// and after the number, the old name appended or its extension kept, an
// extension change and an ASCII-only case change. Pure functions; any
// thread.

#include <QString>

enum TRenameCase { rcUnchanged = 1, rcUpper = 2, rcLower = 3 };

struct TRenameOptions
{
    bool numbered = false;      // chkFileName
    QString before;             // edtBefore
    QString after;              // edtBack
    int digits = 3;             // spedKeta (1..7)
    qint64 start = 1;           // spedStartNum
    bool appendOldName = false; // chkOldFileName
    bool changeExt = false;     // chkExt
    QString ext;                // edtExt ("jpg", ".jpg"; empty removes the extension)
    TRenameCase letterCase = rcUnchanged;

    // Whether renaming would change anything at all.
    bool ChangesNames() const { return numbered || changeExt || letterCase != rcUnchanged; }
};

// The extension of a name: from its last "." to the end ("" when none; the
// whole name when its only "." is the first character).
QString FileExtOf(const QString &name);
// The name with its extension replaced by ext (which carries its dot, or is
// empty to remove the extension); a name without "." gets ext appended.
QString ChangeFileExt(const QString &name, const QString &ext);
// Only A-Z and a-z change; every other character stays as it is.
QString AsciiUpper(const QString &text);
QString AsciiLower(const QString &text);
// n with at least `digits` digits, zero-padded on the left.
QString NumberText(qint64 n, int digits);

// The new name of the row at `index` (0-based) whose name is oldName: the
// number is options.start + index.
QString BuildNewName(const TRenameOptions &options, const QString &oldName, qint64 index);
