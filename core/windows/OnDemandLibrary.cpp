#include "OnDemandLibrary.h"

#include "WindowsError.h"

#include <QDir>
#include <QFileInfo>
#include <windows.h>

namespace zelvo {

namespace {

// The program folder as the system knows it: the DLLs are deployed beside zelvo.exe, and no
// other folder (the current one, PATH) may provide a library of the same name.
QString ProgramFolder()
{
    wchar_t name[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, name, static_cast<DWORD>(std::size(name)));
    const QString file = QString::fromWCharArray(name, static_cast<qsizetype>(length));
    return QFileInfo(file).absolutePath();
}

} // namespace

TOnDemandLibrary::TOnDemandLibrary(const char* ASoname) : FSoname(ASoname)
{
    const QString path = QDir::toNativeSeparators(ProgramFolder() + u'/' + QLatin1String(ASoname));
    // LOAD_WITH_ALTERED_SEARCH_PATH: the libraries it needs come from its own folder too.
    FHandle = LoadLibraryExW(reinterpret_cast<const wchar_t*>(path.utf16()), nullptr,
                             LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!FHandle)
        throw ELibraryMissing(
            QStringLiteral("%1 cannot be loaded: %2").arg(QLatin1String(ASoname), LastWindowsError()));
}

void* TOnDemandLibrary::Symbol(const char* AName) const
{
    FARPROC symbol = GetProcAddress(static_cast<HMODULE>(FHandle), AName);
    if (!symbol)
        throw ELibraryMissing(QStringLiteral("%1 has no function %2: %3")
                                  .arg(QLatin1String(FSoname), QLatin1String(AName), LastWindowsError()));
    return reinterpret_cast<void*>(symbol);
}

} // namespace zelvo
