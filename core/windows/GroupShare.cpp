#include "GroupShare.h"

// A Windows program folder belongs to the account that installed it (per user, under
// %LOCALAPPDATA%), so it is never shared by a group: nothing to keep writable for others.

namespace zelvo {

bool IsGroupSharedFolder(const QString&)
{
    return false;
}

void ShareNewFilesWithProgramGroup() {}

void ShareFileWithFolderGroup(const QString&) {}

} // namespace zelvo
