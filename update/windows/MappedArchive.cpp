#include "Exceptions.h"
#include "UpdateSignature.h"
#include "WindowsError.h"

#include <QDir>
#include <algorithm>
#include <windows.h>

namespace zelvo {

namespace {

[[noreturn]] void refuse(const QString& AFile, const QString& AWhy)
{
    throw Exception(QStringLiteral("VerifyFileSignature: cannot read %1: %2").arg(AFile, AWhy));
}

} // namespace

// Windows maps no file behind memory of its own choosing, so the archive is read once into a block
// that begins with a page for the version: still one piece, and a private copy that nothing can
// change between the signature check and the unpacking.
TMappedArchive::TMappedArchive(const QString& AFile) : FFileName(AFile)
{
    const QString name = QDir::toNativeSeparators(AFile);
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(name.utf16()), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        refuse(AFile, LastWindowsError());
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) ||
        (GetFileAttributesW(reinterpret_cast<const wchar_t*>(name.utf16())) & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(file);
        refuse(AFile, QStringLiteral("not a file"));
    }
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    FSize = static_cast<size_t>(size.QuadPart);
    FLength = page + FSize;
    FBase =
        static_cast<unsigned char*>(VirtualAlloc(nullptr, FLength, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!FBase) {
        const QString error = LastWindowsError();
        CloseHandle(file);
        refuse(AFile, error);
    }
    FData = FBase + page;
    size_t read = 0;
    while (read < FSize) {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(FSize - read, 1u << 30));
        const bool ok = ReadFile(file, FData + read, chunk, &got, nullptr);
        if (!ok || got == 0) {
            const QString error = ok ? QStringLiteral("the file got shorter") : LastWindowsError();
            CloseHandle(file);
            VirtualFree(FBase, 0, MEM_RELEASE);
            refuse(AFile, error);
        }
        read += got;
    }
    CloseHandle(file);
    DWORD old = 0;
    VirtualProtect(FData, FSize, PAGE_READONLY, &old);
}

TMappedArchive::~TMappedArchive()
{
    VirtualFree(FBase, 0, MEM_RELEASE);
}

} // namespace zelvo
