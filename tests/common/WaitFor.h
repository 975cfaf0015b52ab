#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace zelvo::test {

// Runs the event loop until ACondition holds or AMs have passed. The bound only keeps a broken
// build from hanging; no test measures time with it.
inline bool WaitFor(const std::function<bool()>& ACondition, int AMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!ACondition()) {
        if (timer.elapsed() > AMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace zelvo::test
