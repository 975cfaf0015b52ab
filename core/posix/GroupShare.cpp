/*
 * Keeps files writable for the group of a shared folder, which here means a directory with both
 * the set-group-ID bit and group write permission.
 */
#include "GroupShare.h"

#include "OrvelFileUtils.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvo {

bool IsGroupSharedFolder(const QString& AFolder)
{
    struct stat info;
    return ::stat(QFile::encodeName(AFolder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_mode & S_ISGID) && (info.st_mode & S_IWGRP);
}

void ShareNewFilesWithProgramGroup()
{
    if (!IsGroupSharedFolder(GetAppPath()))
        return;
    // The mask can be read only by setting it, hence the brief 0; a mask of 022 then becomes 002.
    const mode_t mask = ::umask(0);
    ::umask(mask & ~static_cast<mode_t>(S_IWGRP));
}

void ShareFileWithFolderGroup(const QString& AFile)
{
    const QByteArray name = QFile::encodeName(AFile);
    // Only files of the current user are changed: 0644 becomes 0664.
    struct stat info;
    if (!IsGroupSharedFolder(QFileInfo(AFile).absolutePath()) || ::stat(name.constData(), &info) != 0 ||
        info.st_uid != ::geteuid() || (info.st_mode & S_IWGRP))
        return;
    ::chmod(name.constData(), (info.st_mode & 07777) | S_IWGRP);
}

} // namespace zelvo
