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

TFileLock::TFileLock(QString AFileName) : FFileName(std::move(AFileName)) {}

TFileLock::~TFileLock()
{
    if (FHandle != KNone)
        CloseHandle(reinterpret_cast<HANDLE>(FHandle));
}

TFileLock::TResult TFileLock::TryLock()
{
    if (FHandle != KNone)
        return TResult::Locked;
    // Opened to write, shared only for reading: no other process opens it to write or delete
    // while this handle is open, and the system closes it when the process ends. Qt's lock file
    // opens its file the same way.
    const QString name = QDir::toNativeSeparators(FFileName);
    const HANDLE file = CreateFileW(Native(name), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return TResult::Held;
        FError = WindowsErrorText(error);
        return TResult::Failed;
    }
    // The holder's process number, for a person who looks; nothing reads it.
    const QByteArray pid = QByteArray::number(qint64(GetCurrentProcessId())) + "\r\n";
    DWORD written = 0;
    SetEndOfFile(file);
    WriteFile(file, pid.constData(), DWORD(pid.size()), &written, nullptr);
    FHandle = reinterpret_cast<qintptr>(file);
    return TResult::Locked;
}

} // namespace zelvo
