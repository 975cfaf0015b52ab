#pragma once

#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace zelvo::test {

// Polls ACondition every 100 ms without running the event loop, for what another process does
// (a program started by the test, a file it writes), until it holds or AMs have passed. The bound
// only keeps a broken build from hanging; no test measures time with it.
inline bool WaitUntil(const std::function<bool()>& ACondition, int AMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!ACondition()) {
        if (timer.elapsed() > AMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

} // namespace zelvo::test
