#pragma once

#include <QString>

// Where a local socket of a program folder lives: "<name>.sock" in the folder. A folder whose path
// is too long for a socket name gets "<name>-" + a digest of the folder + ".sock" in the user's
// private runtime folder instead (XDG_RUNTIME_DIR, or the 0700 folder of this user that Qt makes in
// the temporary folder), never in a folder other users can write to. Both ends use this rule, so
// they always meet. Empty text when there is no such private folder.
QString LocalSocketPath(const QString& programFolder, const QString& name);
