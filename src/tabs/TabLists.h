#pragma once
// Folder list files: the open tabs ("DirList.ini"), the tab log
// ("LogList.ini") and the user's list files. One tab path per line, in tab
// order; written as UTF-16 LE with BOM and CR LF, read with or without BOM
// and with any line end (TextFile.h). Every line, empty ones included, is
// one entry; nothing is filtered on reading.
//
// Thread-safe (no state); they touch the disk, so keep them off slow mounts.

#include <QString>
#include <QStringList>
#include <functional>

inline constexpr const char *DirListFileName = "DirList.ini";
inline constexpr const char *LogListFileName = "LogList.ini";
inline constexpr const char *HistListFileName = "HistList.ini";
inline constexpr const char *CloseListFileName = "CloseList.ini";

// The lines of a folder list file; empty when it is missing or unreadable.
QStringList ReadFolderList(const QString &fileName);
// Replaces the file atomically; false when it cannot be written.
bool WriteFolderList(const QString &fileName, const QStringList &paths);

// The folders of the first tabs at start-up. baseDir ends with "/".
// 1. StartLogList on: "LogList.ini".
// 2. StartLogList off, or the log gave nothing: "DirList.ini".
// 3. CheckDir on: only entries naming an existing folder stay.
// 4. Still empty: the root folder.
QStringList StartupFolderList(const QString &baseDir, bool startLogList, bool checkDir, const QString &rootDir,
                              const std::function<bool(const QString &)> &folderExists = {});

// The name a list is saved under: "." + the default extension appended when
// the chosen name has none. The default is "lst" for the first filter,
// "ini" for the second and "lst" otherwise (filterIndex counts from 1).
QString ListFileNameWithExtension(const QString &chosen, int filterIndex);

// Filter of the list-file dialogs.
QString ListFileFilter();
