#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace zelvo {

using TProc = std::function<void()>;
using TFuncStr = std::function<QString()>;

// The running tasks: each task adds its id when its work begins and removes it
// when the work has ended. Nothing waits on it; it shows what is in flight.
class TTaskRegistry
{
public:
    void Add(quint64 ATaskId);
    void Remove(quint64 ATaskId);
    bool Contains(quint64 ATaskId) const;
    qsizetype Count() const;

private:
    mutable QMutex FLock;
    QList<quint64> FTasks;
};

// Owned by the unit initialisation. Tasks keep their own reference, so a task
// still running after the finalisation does not touch a freed registry.
extern std::shared_ptr<TTaskRegistry> GTask;

// Starts AProc on a worker of the global thread pool and returns at once.
// ASyncProc then runs on the user-interface thread (the worker waits for it).
// The indicator counts the task from now until the task has ended. A failure
// in either procedure ends the task and is logged; callers that must tell the
// operator report inside their procedures.
void TaskExecSync(TProc AProc);
void TaskExecSync(TProc AProc, QObject* AProgressIndicator);
void TaskExecSync(TProc AProc, TProc ASyncProc);
void TaskExecSync(TProc AProc, TProc ASyncProc, QObject* AProgressIndicator);

// Runs AFunc on a worker. With an empty AMessageCommand it waits, keeping the
// message loop running, and returns the text; a failure of AFunc is logged as
// "Error:FutureExec:TaskStatus=Exception" and raised again here. With a
// command it returns an empty text at once and later sends the application
// message AMessageCommand + "|" + text on the user-interface thread.
QString FutureExec(TFuncStr AFunc, TProc ASyncProc = {}, QObject* AProgressIndicator = nullptr,
                   const QString& AMessageCommand = {});

bool IsMainThread();

// Runs AProc on the user-interface thread and waits until it has finished;
// directly when already there. A failure there is raised again in the caller.
// Once the application is closing, a hand-over that the user-interface thread
// has not begun is dropped with "Synchronize:The application is closing.".
void Synchronize(const TProc& AProc);

// How a task's busy indicator counts it in (ABegin) and out, from any thread: set by the widget
// library's application object (BeginProgress and EndProgress of widgets/OrvelFMXControls.h).
// Without one an indicator is left as it is.
using TProgressDisplay = void (*)(QObject* AProgressIndicator, bool ABegin);
void SetProgressDisplay(TProgressDisplay ADisplay);

// Waits at least the given time while the thread keeps handling its events;
// the thread sleeps between events. Delay(0) returns at once.
void Delay(quint32 Milliseconds);

// Waits up to AMilliseconds for the tasks already started to end; true when none is left.
// The program calls it once its message loop has ended, before anything the tasks use goes.
bool WaitForTasks(int AMilliseconds);

void InitOrvelThreading();
void FinalOrvelThreading();

} // namespace zelvo
