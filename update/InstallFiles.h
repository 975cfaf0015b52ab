#pragma once

// The file operations of an update install whose system calls differ between Linux and Windows;
// posix/ and windows/ hold the two implementations. Each answers the system's error text, or
// empty when it is done.

#include <QString>

namespace zelvo {

// Everything written under AFolder is on the disk.
QString WriteOutFolder(const QString& AFolder);

// This user may make, rename and delete files in AFolder (a read-only mount refuses root too).
QString FolderWriteError(const QString& AFolder);
QString FileReadError(const QString& AFile);

// Keeps the running program AProgram as AMoved (which does not exist) so that its name can take
// the new program. Linux: AMoved is a second name of the same file (a copy where links are not
// possible) and AProgram stays until the new file is renamed over it. Windows, where a running
// program can be renamed but not replaced: AProgram is renamed to AMoved.
QString SetProgramAside(const QString& AProgram, const QString& AMoved);

// Deletes the old program an update set aside beside AProgram, once the new one runs. Windows
// keeps a program's file until that program has ended, so the restarted program deletes it at
// its start (and, while the old one still runs, the next start or install does). On Linux the
// next install does, as before.
void ClearProgramSetAside(const QString& AProgram);

} // namespace zelvo
