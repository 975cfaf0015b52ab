/*
 * The Windows side of the file steps of an install, where a file in use can often be renamed but
 * not replaced. Files that block a swap are therefore moved to a "_moved" name beside their
 * successor, and ClearProgramSetAside deletes them later. The functions that can fail return the
 * error text, empty on success.
 */
#include "InstallFiles.h"

#include "PlatformFiles.h"
#include "WindowsError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <windows.h>

namespace zelvo {

namespace {

std::wstring Native(const QString& AName)
{
    return QDir::toNativeSeparators(AName).toStdWString();
}

} // namespace

// Windows flushes per file: each one written under the folder.
QString WriteOutFolder(const QString& AFolder)
{
    QDirIterator files(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const std::wstring name = Native(files.next());
        // FlushFileBuffers needs a handle with write access, although nothing is written here.
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return LastWindowsError();
        const bool flushed = FlushFileBuffers(file);
        // The error text is taken before CloseHandle, which could change the last error.
        const QString error = flushed ? QString() : LastWindowsError();
        CloseHandle(file);
        if (!flushed)
            return error;
    }
    return QString();
}

// Folder rights are access lists here, which the attributes do not show: a file is made and
// deleted again.
QString FolderWriteError(const QString& AFolder)
{
    const std::wstring probe = Native(AFolder + QStringLiteral("/.zelvo-write-probe"));
    // Closing the handle deletes the probe, even when the process ends early, and CREATE_ALWAYS
    // copes with one that already exists.
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastWindowsError();
    CloseHandle(file);
    return QString();
}

QString FileReadError(const QString& AFile)
{
    QFile file(AFile);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

QString SetProgramAside(const QString& AProgram, const QString& AMoved)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when AMoved exists, so an older one must be
    // deleted first.
    if (MoveFileExW(Native(AProgram).c_str(), Native(AMoved).c_str(), MOVEFILE_WRITE_THROUGH))
        return QString();
    return LastWindowsError();
}

QString MoveIntoPlace(const QString& AStaged, const QString& ATarget)
{
    const QString error = RenameOver(AStaged, ATarget);
    // A missing target means that nothing in its place blocked the rename, so moving it aside
    // would not help and the first error stands.
    if (error.isEmpty() || !QFile::exists(ATarget))
        return error;
    const QString moved = ATarget + QStringLiteral("_moved");
    if (QFile::exists(moved) && !QFile::remove(moved))
        return error;
    if (!MoveFileExW(Native(ATarget).c_str(), Native(moved).c_str(), MOVEFILE_WRITE_THROUGH))
        return error;
    const QString retry = RenameOver(AStaged, ATarget);
    // If the second try fails too, the old file gets its name back, so the folder keeps the file
    // it had.
    if (!retry.isEmpty())
        MoveFileExW(Native(moved).c_str(), Native(ATarget).c_str(), MOVEFILE_WRITE_THROUGH);
    return retry;
}

void ClearProgramSetAside(const QString& AProgram)
{
    const QString suffix = QStringLiteral("_moved");
    // MoveIntoPlace leaves its "_moved" files beside their targets, in subfolders too, so the
    // search covers the whole tree; AProgram only tells where it starts.
    QDirIterator kept(QFileInfo(AProgram).absolutePath(), {QStringLiteral("*") + suffix},
                      QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (kept.hasNext()) {
        const QString moved = kept.next();
        // A file of that name that an update did not set aside is left alone.
        if (QFile::exists(moved.chopped(suffix.size())))
            QFile::remove(moved);
    }
}

} // namespace zelvo
