#pragma once
// Hands the main window's controls to the file tools (filetools/), which
// then run the batch rename, attribute, new-item and path commands.
//
// User-interface thread only.

class TFileTools;
class TMainForm;

TFileTools *InstallFileTools(TMainForm *form);
