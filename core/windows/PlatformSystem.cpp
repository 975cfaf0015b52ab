#include "PlatformSystem.h"

#include <clocale>
#include <locale.h>
#include <string>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

namespace zelvo {

QString LocalHostIPv4()
{
    // Winsock answers only between a WSAStartup and its WSACleanup.
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return QString();
    QString r;
    char host[256] = {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (gethostname(host, sizeof host - 1) == 0 && host[0] &&
        getaddrinfo(host, nullptr, &hints, &found) == 0 && found) {
        char text[INET_ADDRSTRLEN] = {};
        auto* address = reinterpret_cast<sockaddr_in*>(found->ai_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
            r = QString::fromLatin1(text);
        freeaddrinfo(found);
    }
    WSACleanup();
    return r;
}

void IgnoreBrokenPipes() {}

std::jthread StartBeside(std::function<void()> AWork)
{
    return std::jthread([AWork = std::move(AWork), creator = GetCurrentProcessorNumber()] {
        DWORD_PTR process = 0;
        DWORD_PTR system = 0;
        const DWORD_PTR creatorBit = creator < sizeof(DWORD_PTR) * 8 ? DWORD_PTR(1) << creator : 0;
        if (creatorBit && GetProcessAffinityMask(GetCurrentProcess(), &process, &system) &&
            (process & creatorBit) && (process & ~creatorBit))
            SetThreadAffinityMask(GetCurrentThread(), process & ~creatorBit);
        AWork();
    });
}

std::jthread StartFontConfiguration()
{
    // Qt reads the fonts from the system's own font list, which the window system keeps loaded.
    return std::jthread();
}

std::jthread StartSessionBusConnection()
{
    // Windows has no session bus; its screen readers talk to the window directly.
    return std::jthread();
}

struct TCNumbersOnThisThread::TState
{
    int Mode = 0;
    std::string Before;
};

TCNumbersOnThisThread::TCNumbersOnThisThread() : FState(std::make_unique<TState>())
{
    // setlocale changes this thread's locale only once the thread has a locale of its own.
    FState->Mode = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    if (const char* before = std::setlocale(LC_NUMERIC, nullptr))
        FState->Before = before;
    std::setlocale(LC_NUMERIC, "C");
}

TCNumbersOnThisThread::~TCNumbersOnThisThread()
{
    if (!FState->Before.empty())
        std::setlocale(LC_NUMERIC, FState->Before.c_str());
    _configthreadlocale(FState->Mode);
}

} // namespace zelvo
