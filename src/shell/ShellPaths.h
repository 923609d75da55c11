#pragma once
// Path helpers that go through the namespace (they live with it, so that
// util/ does not depend on shell/).

#include <QString>

// The file-system path of a path text through the namespace (PathToItemID,
// then ItemIDToPath): absolute, "." and ".." taken out by the text (links are
// kept, as the user named them), no trailing "/". A relative text counts
// from the current folder. Empty for an empty text, a path that does not
// exist and names outside the file system (trash:///). It asks the file
// system, which can block on a dead network mount.
QString NormalizeShellPath(const QString &path);
