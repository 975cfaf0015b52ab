#include "PlatformFiles.h"

#include "WindowsError.h"

#include <QDir>
#include <QFile>
#include <io.h>
#include <windows.h>

namespace zelvo {

namespace {

const wchar_t* Native(const QString& ANativeName)
{
    return reinterpret_cast<const wchar_t*>(ANativeName.utf16());
}

} // namespace

QString RunningProgramFile()
{
    wchar_t name[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, name, static_cast<DWORD>(std::size(name)));
    return QDir::fromNativeSeparators(QString::fromWCharArray(name, static_cast<qsizetype>(length)));
}

QString RenameOver(const QString& AFrom, const QString& ATo)
{
    // rename() refuses an existing target on Windows; this replaces it, and returns only when the
    // move is on the disk.
    const QString from = QDir::toNativeSeparators(AFrom);
    const QString to = QDir::toNativeSeparators(ATo);
    if (MoveFileExW(Native(from), Native(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return QString();
    return LastWindowsError();
}

std::optional<TFileIdentity> FileIdentity(const QFile& AOpenFile)
{
    const intptr_t handle = _get_osfhandle(AOpenFile.handle());
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == -1 || !GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), &info))
        return std::nullopt;
    return TFileIdentity{
        info.dwVolumeSerialNumber, (static_cast<quint64>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
        static_cast<qint64>((static_cast<quint64>(info.nFileSizeHigh) << 32) | info.nFileSizeLow)};
}

} // namespace zelvo
