#pragma once

// The end of every test program that runs Qt's thread pools (the global one, and the program's task
// pool). The sanitizer run's leak check stops the world when the process exits, and a thread that
// starts or ends meanwhile crashes its tracer ("Tracer caught signal 11"): a parked pool thread
// ends on its own timer, and even one its pool has joined leaves the system a moment after Qt has
// seen it end. So the pools are emptied here, and the test program waits until their threads have
// gone from the process.

#include "OrvelThreading.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QThreadPool>

namespace zelvo::test {

// How many threads of the process are Qt's pool threads, by the name Qt gives them.
inline int PoolThreads()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Thread (pooled)")
            ++count;
    }
    return count;
}

// The bounds only keep a hanging task from hanging the program; no test measures time with them.
inline void EndWorkerThreads()
{
    WaitForTasks(30000);
    QThreadPool::globalInstance()->waitForDone(30000);
    QElapsedTimer timer;
    timer.start();
    while (PoolThreads() > 0 && timer.elapsed() < 10000)
        QThread::msleep(1);
}

} // namespace zelvo::test
