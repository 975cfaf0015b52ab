/*
 * The POSIX side of the file steps of an install: flushing the staging folder, probing access, and
 * swapping files by link and rename. The functions report by text, where an empty string means
 * success.
 */
#include "InstallFiles.h"

#include "PlatformFiles.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zelvo {

namespace {

// Reads errno, so it must run before another call can change it; WriteOutFolder therefore takes
// the text before it closes the folder.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

// One flush of the file system instead of one wait per file, while the kernel writes the files
// back together.
QString WriteOutFolder(const QString& AFolder)
{
    const int fd = ::open(QFile::encodeName(AFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    const QString error = synced ? QString() : systemError();
    if (fd >= 0)
        ::close(fd);
    return error;
}

QString FolderWriteError(const QString& AFolder)
{
    // Creating or renaming an entry in a folder takes both write and search permission on it.
    return ::access(QFile::encodeName(AFolder).constData(), W_OK | X_OK) == 0 ? QString() : systemError();
}

QString FileReadError(const QString& AFile)
{
    return ::access(QFile::encodeName(AFile).constData(), R_OK) == 0 ? QString() : systemError();
}

QString SetProgramAside(const QString& AProgram, const QString& AMoved)
{
    // A hard link gives the old program a second name while its first stays in place until the
    // rename over it. Where linking fails, a copy does the same. Neither replaces an existing
    // AMoved, so an older one must be gone before.
    if (::link(QFile::encodeName(AProgram).constData(), QFile::encodeName(AMoved).constData()) == 0)
        return QString();
    QFile program(AProgram);
    return program.copy(AMoved) ? QString() : program.errorString();
}

QString MoveIntoPlace(const QString& AStaged, const QString& ATarget)
{
    return RenameOver(AStaged, ATarget);
}

void ClearProgramSetAside(const QString&) {}

} // namespace zelvo
