#pragma once
// The file tools of the main window: the file copy assistance page, the
// filter list page, the find bar under the file list and the file search
// window. Installed once the options are read; saved when the window closes.
//
// User-interface thread only.

#include <QStringList>

class TMainForm;
class TFcaPane;
class TFilterListPane;
class TFindBar;

// Builds the pages and the bar and binds their commands.
void InstallFindAndCopy(TMainForm *form);
// Writes FolderList.lst and filter.txt and the FCA mode into the form's
// record; the names of files that could not be written go to failures.
void SaveFindAndCopy(TMainForm *form, QStringList &failures);

// The parts, for tests (nullptr before InstallFindAndCopy).
TFcaPane *FcaPaneOf(const TMainForm *form);
TFilterListPane *FilterPaneOf(const TMainForm *form);
TFindBar *FindBarOf(const TMainForm *form);
