#pragma once
// Short trace texts for following the program at work (start-up time, key
// binding state, icon lookups). They go to the logging category
// "brellin.trace", which is off by default; switch it on with
//   QT_LOGGING_RULES="brellin.trace.debug=true"
// A text is cut to 255 characters.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcTrace)

void DebugTrace(const QString &text);
