#pragma once

// The end of every test program that runs thread pools: Qt's global one, the program's task pool,
// and GLib's, which the keyring library (libsecret) uses. The sanitizer run's leak check stops the
// world when the process exits, and a thread that starts or ends meanwhile crashes its tracer
// ("Tracer caught signal 11"): a parked pool thread ends on its own timer, and even one its pool
// has joined leaves the system a moment after its pool has seen it end. So the pools are emptied
// here, and the test program waits until their threads have gone from the process.

#include "OrvelThreading.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QThread>
#include <QThreadPool>

namespace zelvo::test {

// How many threads of the process are pool threads, by the names Qt and GLib give them.
inline int PoolThreads()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/comm")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = file.readAll().trimmed();
        if (name == "Thread (pooled)" || name == "pool" || name.startsWith("pool-"))
            ++count;
    }
    return count;
}

// The bounds only keep a hanging task from hanging the program; no test measures time with them.
inline void EndWorkerThreads()
{
    WaitForTasks(30000);
    QThreadPool::globalInstance()->waitForDone(30000);
    // Qt's event loop has GLib loaded already. Its idle pool threads end when told, but a thread
    // that has just finished a task joins the idle ones only a moment later: told again each turn.
    using TStopUnusedThreads = void (*)();
    const auto stopUnused = reinterpret_cast<TStopUnusedThreads>(
        QLibrary::resolve(QStringLiteral("glib-2.0"), 0, "g_thread_pool_stop_unused_threads"));
    QElapsedTimer timer;
    timer.start();
    while (PoolThreads() > 0 && timer.elapsed() < 10000) {
        if (stopUnused)
            stopUnused();
        QThread::msleep(1);
    }
}

} // namespace zelvo::test
