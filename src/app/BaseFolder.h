#pragma once
// The base folder: where every file of the program lives (the option file,
// the list files, the template folder). It is
//   - the folder named by the environment variable BRELLIN_BASE_DIR when that
//     is set and not empty (created when missing); tests and portable setups
//     use it, and the program entry keeps honouring it;
//   - else the executable's folder when the user may write there (portable
//     use, the build tree);
//   - else $XDG_CONFIG_HOME/brellin/ (~/.config/brellin/), created on first use.
// The result always ends with "/".

#include <QString>

QString BaseFolder();

// The executable's file name without its folder ("brellin"); the option file
// and the single-instance marker are named after it.
QString ExecutableName();

// File name of the option file inside the base folder: the executable's
// name followed by ".ini".
QString OptionFileName();
