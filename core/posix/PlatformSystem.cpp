/*
 * Wraps Linux calls for address lookup, signals, number format and start-up threads. The font and
 * session bus starters both run through StartBeside, whose thread first takes its creator's
 * processor out of its own affinity. A std::jthread joins when destroyed, so a caller that drops
 * the result at once waits for the work.
 */
#include "PlatformSystem.h"

#include <QDBusConnection>
#include <arpa/inet.h>
#include <csignal>
#include <fontconfig/fontconfig.h>
#include <locale.h>
#include <netdb.h>
#include <sched.h>
#include <unistd.h>

namespace zelvo {

QString LocalHostIPv4()
{
    char host[256] = {};
    // One byte is held back because gethostname need not terminate a name it cuts off.
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        return QString();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    return ok ? QString::fromLatin1(text) : QString();
}

void IgnoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

std::jthread StartBeside(std::function<void()> AWork)
{
    // The capture is evaluated on the calling thread; inside the body sched_getcpu would name the
    // new thread's processor.
    return std::jthread([AWork = std::move(AWork), creator = sched_getcpu()] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        // More than one processor must be allowed, or removing the creator's would leave an empty
        // set. With 0 to 3 allowed and creator 2, the thread keeps 0, 1 and 3.
        if (creator >= 0 && creator < CPU_SETSIZE && sched_getaffinity(0, sizeof allowed, &allowed) == 0 &&
            CPU_COUNT(&allowed) > 1 && CPU_ISSET(creator, &allowed)) {
            CPU_CLR(creator, &allowed);
            sched_setaffinity(0, sizeof allowed, &allowed);
        }
        AWork();
    });
}

std::jthread StartFontConfiguration()
{
    // Fontconfig reads its configuration (some sixty XML files) at its first call, about ten
    // milliseconds.
    return StartBeside([] { FcInit(); });
}

std::jthread StartSessionBusConnection()
{
    // Qt keeps the connection (or the failure) for every later caller on any thread.
    return StartBeside([] { QDBusConnection::sessionBus(); });
}

struct TCNumbersOnThisThread::TState
{
    locale_t C = nullptr;
    locale_t Before = nullptr;
};

TCNumbersOnThisThread::TCNumbersOnThisThread() : FState(std::make_unique<TState>())
{
    // Starting from a copy of the thread's current locale changes the number format alone.
    FState->C = newlocale(LC_NUMERIC_MASK, "C", duplocale(uselocale(nullptr)));
    if (FState->C)
        FState->Before = uselocale(FState->C);
}

TCNumbersOnThisThread::~TCNumbersOnThisThread()
{
    if (!FState->C)
        return;
    // The old locale must be back in use before the other is freed, and on the same thread, since
    // uselocale acts per thread.
    uselocale(FState->Before);
    freelocale(FState->C);
}

} // namespace zelvo
