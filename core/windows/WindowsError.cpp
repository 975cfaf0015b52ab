/*
 * Looks up the system's text for an error number and trims the line end off it; without a text the
 * number itself is reported.
 */
#include "WindowsError.h"

#include <windows.h>

namespace zelvo {

QString WindowsErrorText(unsigned long AError)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        AError, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString r = length ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                       : QStringLiteral("system error %1").arg(AError);
    // Still null when the lookup failed, which LocalFree accepts.
    LocalFree(text);
    return r;
}

QString LastWindowsError()
{
    return WindowsErrorText(GetLastError());
}

} // namespace zelvo
