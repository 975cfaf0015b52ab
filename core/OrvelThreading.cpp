#include "OrvelThreading.h"

#include "Exceptions.h"
#include "OrvelErrors.h"
#include "OrvelFMXUtils.h"
#include "OrvelUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>
#include <atomic>

namespace zelvo {

std::shared_ptr<TTaskRegistry> GTask;

namespace {

std::atomic<QThread*> GMainThread{nullptr};
std::atomic<quint64> GNextTaskId{1};
std::atomic<TProgressDisplay> GProgressDisplay{nullptr};

void CountProgress(QObject* AProgressIndicator, bool ABegin)
{
    if (const TProgressDisplay display = GProgressDisplay.load(); display && AProgressIndicator)
        display(AProgressIndicator, ABegin);
}

// Tasks get a pool of their own: they mostly wait (for a server or for a hand-over
// to the user-interface thread), and Qt's painting borrows threads of the global
// pool, which the user-interface thread may wait for while a task waits for it.
QThreadPool& TaskPool()
{
    struct TTaskPool : QThreadPool
    {
        TTaskPool() { setMaxThreadCount(16); }
    };
    static TTaskPool pool;
    return pool;
}

// What one call hands to its worker.
struct TTaskContext
{
    TProc Proc;
    TProc SyncProc;
    QPointer<QObject> Indicator;
    bool HasIndicator = false;
    quint64 Id = 0;
    std::shared_ptr<TTaskRegistry> Registry;
};

std::shared_ptr<TTaskContext> NewContext(QObject* AProgressIndicator)
{
    auto context = std::make_shared<TTaskContext>();
    context->Indicator = AProgressIndicator;
    context->HasIndicator = AProgressIndicator != nullptr;
    context->Id = GNextTaskId.fetch_add(1);
    context->Registry = GTask;
    return context;
}

void RegisterTask(const TTaskContext& AContext)
{
    if (AContext.Registry)
        AContext.Registry->Add(AContext.Id);
}

// The end of every task, also after a failure. While the application closes
// the user-interface thread takes nothing more, so the count stays as it is.
void FinishTask(const TTaskContext& AContext)
{
    if (IsTerminating())
        return;
    if (AContext.HasIndicator) {
        try {
            QPointer<QObject> indicator = AContext.Indicator;
            Synchronize([indicator] { CountProgress(indicator, false); });
        } catch (...) {
            LogE(QStringLiteral("TaskExecSync:EndProgress:") + ExceptionMessage(std::current_exception()));
        }
    }
    if (AContext.Registry)
        AContext.Registry->Remove(AContext.Id);
}

// One procedure handed to the user-interface thread.
struct THandover
{
    QMutex Lock;
    QWaitCondition Finished;
    bool Started = false;
    bool Done = false;
    bool Abandoned = false;
    std::exception_ptr Error;
};

// The state of one FutureExec call, shared by the caller and the worker.
struct TFutureState
{
    std::atomic<bool> Done{false};
    QString Value;
    std::exception_ptr Error;
};

} // namespace

void TTaskRegistry::Add(quint64 ATaskId)
{
    QMutexLocker lock(&FLock);
    if (!FTasks.contains(ATaskId))
        FTasks.append(ATaskId);
}

void TTaskRegistry::Remove(quint64 ATaskId)
{
    QMutexLocker lock(&FLock);
    FTasks.removeOne(ATaskId);
}

bool TTaskRegistry::Contains(quint64 ATaskId) const
{
    QMutexLocker lock(&FLock);
    return FTasks.contains(ATaskId);
}

qsizetype TTaskRegistry::Count() const
{
    QMutexLocker lock(&FLock);
    return FTasks.size();
}

void TaskExecSync(TProc AProc)
{
    TaskExecSync(std::move(AProc), TProc(), nullptr);
}

void TaskExecSync(TProc AProc, QObject* AProgressIndicator)
{
    TaskExecSync(std::move(AProc), TProc(), AProgressIndicator);
}

void TaskExecSync(TProc AProc, TProc ASyncProc)
{
    TaskExecSync(std::move(AProc), std::move(ASyncProc), nullptr);
}

void TaskExecSync(TProc AProc, TProc ASyncProc, QObject* AProgressIndicator)
{
    auto context = NewContext(AProgressIndicator);
    context->Proc = std::move(AProc);
    context->SyncProc = std::move(ASyncProc);
    CountProgress(AProgressIndicator, true);
    TaskPool().start([context] {
        RegisterTask(*context);
        try {
            if (context->Proc)
                context->Proc();
            if (context->SyncProc && !IsTerminating())
                Synchronize(context->SyncProc);
        } catch (...) {
            LogE(QStringLiteral("TaskExecSync:") + ExceptionMessage(std::current_exception()));
        }
        FinishTask(*context);
    });
}

QString FutureExec(TFuncStr AFunc, TProc ASyncProc, QObject* AProgressIndicator,
                   const QString& AMessageCommand)
{
    auto context = NewContext(AProgressIndicator);
    context->SyncProc = std::move(ASyncProc);
    auto state = std::make_shared<TFutureState>();
    LogI(QStringLiteral("FutureExec"));
    CountProgress(AProgressIndicator, true);
    TaskPool().start([context, state, func = std::move(AFunc), command = AMessageCommand] {
        RegisterTask(*context);
        try {
            if (func)
                state->Value = func();
            if (context->SyncProc && !IsTerminating())
                Synchronize(context->SyncProc);
            if (!command.isEmpty() && !IsTerminating()) {
                const QString message = command + QLatin1Char('|') + state->Value;
                Synchronize([&message] { SendMessage(message); });
            }
        } catch (...) {
            state->Error = std::current_exception();
            // Nobody waits for the message form: its failure would otherwise go unseen.
            if (!command.isEmpty())
                LogE(QStringLiteral("FutureExec:") + command + QLatin1Char(':') +
                     ExceptionMessage(state->Error));
        }
        state->Done.store(true, std::memory_order_release);
        FinishTask(*context);
    });
    if (!AMessageCommand.isEmpty())
        return {};
    while (!state->Done.load(std::memory_order_acquire))
        Delay(111);
    if (state->Error) {
        LogE(QStringLiteral("Error:FutureExec:TaskStatus=Exception"));
        std::rethrow_exception(state->Error);
    }
    return state->Value;
}

bool IsMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    const QThread* mainThread = app ? app->thread() : GMainThread.load();
    return QThread::currentThread() == mainThread;
}

void Synchronize(const TProc& AProc)
{
    if (!AProc)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || IsMainThread()) {
        AProc();
        return;
    }
    // Like a blocking queued call, except that a hand-over the user-interface
    // thread has not started when the application closes is given up: that
    // thread may never run its loop again, and a waiting worker would keep
    // the program from ending.
    auto handover = std::make_shared<THandover>();
    QMetaObject::invokeMethod(
        app,
        [handover, AProc] {
            {
                QMutexLocker lock(&handover->Lock);
                if (handover->Abandoned)
                    return;
                handover->Started = true;
            }
            try {
                AProc();
            } catch (...) {
                handover->Error = std::current_exception();
            }
            QMutexLocker lock(&handover->Lock);
            handover->Done = true;
            handover->Finished.wakeAll();
        },
        Qt::QueuedConnection);
    QMutexLocker lock(&handover->Lock);
    while (!handover->Done) {
        if (!handover->Started && IsTerminating()) {
            handover->Abandoned = true;
            throw Exception(QStringLiteral("Synchronize:The application is closing."));
        }
        handover->Finished.wait(&handover->Lock, 100);
    }
    if (handover->Error)
        std::rethrow_exception(handover->Error);
}

void SetProgressDisplay(TProgressDisplay ADisplay)
{
    GProgressDisplay.store(ADisplay);
}

void Delay(quint32 Milliseconds)
{
    if (Milliseconds == 0)
        return;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const qint64 remaining = qint64(Milliseconds) - clock.elapsed();
        if (remaining <= 0)
            return;
        if (!QCoreApplication::instance()) {
            QThread::msleep(quint64(remaining));
            continue;
        }
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(remaining), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        // After the application has quit no event loop runs any more; sleep instead of spinning.
        if (loop.exec() < 0)
            QThread::msleep(quint64(remaining));
    }
}

void InitOrvelThreading()
{
    GMainThread = QThread::currentThread();
    if (!GTask)
        GTask = std::make_shared<TTaskRegistry>();
}

bool WaitForTasks(int AMilliseconds)
{
    return TaskPool().waitForDone(AMilliseconds);
}

void FinalOrvelThreading()
{
    GTask.reset();
}

} // namespace zelvo
