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

// Puts the unpacked AStaged in the place of ATarget. Linux: a rename over it. Windows refuses to
// replace a file the running program holds (a library it has loaded) but lets it be renamed: such
// a file is kept as ATarget_moved (an earlier one of that name deleted first) and gets its name
// back should the new file not take it.
QString MoveIntoPlace(const QString& AStaged, const QString& ATarget);

// Deletes what an update set aside in the program folder of AProgram, once the new program runs:
// the old program, and on Windows each file kept as <name>_moved beside its successor <name>.
// Windows keeps a program's files until that program has ended, so the restarted program deletes
// them at its start (and, while the old one still runs, the next start or install does). On Linux
// the next install deletes the old program, as before.
void ClearProgramSetAside(const QString& AProgram);

} // namespace zelvo
