/*
 * Does the file operations through Linux system calls and reports failure as an error text or an
 * empty result. The lock is a flock on a descriptor: TryLock keeps it in FHandle on success, and
 * the destructor closes it, which ends the hold.
 */
#include "PlatformFiles.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvo {

QString RunningProgramFile()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString RenameOver(const QString& AFrom, const QString& ATo)
{
    if (std::rename(QFile::encodeName(AFrom).constData(), QFile::encodeName(ATo).constData()) == 0)
        return QString();
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::optional<TFileIdentity> FileIdentity(const QFile& AOpenFile)
{
    struct stat st
    {
    };
    // Asks the descriptor and not the path, so the answer stays with the opened file even after a
    // rename over its name.
    if (fstat(AOpenFile.handle(), &st) != 0)
        return std::nullopt;
    return TFileIdentity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino),
                         static_cast<qint64>(st.st_size)};
}

TFileLock::TFileLock(QString AFileName) : FFileName(std::move(AFileName)) {}

TFileLock::~TFileLock()
{
    if (FHandle != KNone)
        close(static_cast<int>(FHandle));
}

TFileLock::TResult TFileLock::TryLock()
{
    if (FHandle != KNone)
        return TResult::Locked;
    // O_TRUNC is left out because the file may still carry another holder's number. O_CLOEXEC
    // keeps the descriptor from programs started later, which would otherwise prolong the lock.
    const int fd = open(QFile::encodeName(FFileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        FError = QString::fromLocal8Bit(std::strerror(errno));
        return TResult::Failed;
    }
    // The lock belongs to this open file: a second opening, in this process too, finds it held.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may change errno, so the reason is saved first.
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            return TResult::Held;
        FError = QString::fromLocal8Bit(std::strerror(error));
        return TResult::Failed;
    }
    // The holder's process number, for a person who looks; nothing reads it.
    const QByteArray pid = QByteArray::number(qint64(getpid())) + '\n';
    // A failure here does not cost the lock: the result is still Locked, with Error() filled.
    if (ftruncate(fd, 0) == 0 && write(fd, pid.constData(), size_t(pid.size())) < 0)
        FError = QString::fromLocal8Bit(std::strerror(errno));
    FHandle = fd;
    return TResult::Locked;
}

} // namespace zelvo
