#pragma once

// Files in a program folder shared by a group: the Debian package installs /opt/zelvo
// set-group-ID and writable for the group "zelvo", whose members are the operators; what one
// operator's program makes there must stay writable for the others.

#include <QString>

namespace zelvo {

// Set-group-ID and writable for its group.
bool IsGroupSharedFolder(const QString& AFolder);
// From now on the files and folders the program makes keep their group's write permission, when
// the program folder is shared by a group.
void ShareNewFilesWithProgramGroup();
// Adds the group's write permission to AFile when it lies in a folder shared by a group and
// belongs to this user (for files made with a fixed mode, as SQLite makes its databases).
void ShareFileWithFolderGroup(const QString& AFile);

} // namespace zelvo
