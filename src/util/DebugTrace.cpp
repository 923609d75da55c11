/*
 * Writes trace texts, cut to 255 characters, at debug level.
 */
#include "util/DebugTrace.h"

Q_LOGGING_CATEGORY(lcTrace, "brellin.trace", QtWarningMsg)

void DebugTrace(const QString &text)
{
    if (lcTrace().isDebugEnabled()) qCDebug(lcTrace).noquote() << text.left(255);
}
