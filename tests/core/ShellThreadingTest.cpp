/*
 * Checks how work passes between worker threads and the user-interface thread, which is the thread
 * the tests themselves run on. A task's second procedure, a synchronized call or a message reaches
 * that thread through its event loop, so the tests keep the loop turning with WaitUntil, Delay or
 * the waiting form of FutureExec. Semaphores hold a worker back where a state in the middle of a
 * task is examined. The task list, the log and the closing flag outlive a single test, so tests
 * wait for tasks to leave the list, search the log from a remembered position and reset the flag.
 */
#include "DialogRecorder.h"
#include "Exceptions.h"
#include "OrvelControls.h"
#include "OrvelFMXControls.h"
#include "OrvelThreading.h"
#include "ShellTestSupport.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <ctime>
#include <gtest/gtest.h>
#include <thread>

using namespace zelvo;

namespace {

// A busy indicator as the window holds it: a child of a window that is
// itself never shown, hidden until work starts.
class BusyIndicatorTest : public ::testing::Test
{
protected:
    void SetUp() override { Indicator->setVisible(false); }
    // Runs before the fixture's members are destroyed, so a task that is still ending finds
    // Indicator and Window alive.
    void TearDown() override
    {
        ASSERT_TRUE(WaitUntil([] { return GTask->Count() == 0; }));
    }

    // Reads the indicator's own hidden flag, because isVisible() stays false for a child as long
    // as its window is not shown.
    bool Shown() const { return !Indicator->isHidden() && !Indicator->testAttribute(Qt::WA_Disabled); }

    // Declared before Indicator, whose initializer takes its address; as the parent it also
    // deletes the indicator.
    QWidget Window;
    QWidget* Indicator = new QWidget(&Window);
};

// The indicator's tag counts the tasks using it: 1, 2, then back to 1 and 0. Hiding it at the
// first end would fail while the tag is still 1.
TEST_F(BusyIndicatorTest, TwoOverlappingTasksShowItUntilTheSecondEnds)
{
    // Both start at zero, so each worker blocks until the test releases it and the tag cannot drop
    // early.
    QSemaphore releaseFirst, releaseSecond;
    std::atomic<int> finished{0};
    TaskExecSync([&] { releaseFirst.acquire(); }, [&] { ++finished; }, Indicator);
    EXPECT_TRUE(Shown());
    // Read without handling events in between: the count must be raised before TaskExecSync
    // returns.
    EXPECT_EQ(GetTag(Indicator), 1);
    TaskExecSync([&] { releaseSecond.acquire(); }, [&] { ++finished; }, Indicator);
    EXPECT_EQ(GetTag(Indicator), 2);

    releaseFirst.release();
    ASSERT_TRUE(WaitUntil([&] { return GetTag(Indicator) == 1; }));
    EXPECT_TRUE(Shown()) << "still busy with the second task";

    releaseSecond.release();
    ASSERT_TRUE(WaitUntil([&] { return GetTag(Indicator) == 0; }));
    EXPECT_FALSE(Shown());
    // Nothing is waited for after the tag reaches 0, so both second procedures must have run by
    // then.
    EXPECT_EQ(finished, 2);
}

// The tag goes 1, 0, -1 with the surplus end. The next begin must give 1, not 0, or the matching
// end would leave the count negative again.
TEST_F(BusyIndicatorTest, EndOnceTooOftenHidesAndTheNextBeginCountsFromOne)
{
    BeginProgress(Indicator);
    EndProgress(Indicator);
    EndProgress(Indicator);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(GetTag(Indicator), -1);

    BeginProgress(Indicator);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(GetTag(Indicator), 1);
    EndProgress(Indicator);
    EXPECT_FALSE(Shown());
}

// An empty procedure must neither fail nor skip the count: the tag ends at 0, so one begin met one
// end.
TEST_F(BusyIndicatorTest, TaskWithoutProcedureStillShowsAndHidesIt)
{
    TaskExecSync(TProc(), Indicator);
    EXPECT_TRUE(Shown());
    ASSERT_TRUE(WaitUntil([&] { return !Shown(); }));
    EXPECT_EQ(GetTag(Indicator), 0);
}

TEST_F(BusyIndicatorTest, FailingTaskStillEndsItsCountAndIsLogged)
{
    // Earlier tests write to the same log; only lines from this position on are searched.
    const int first = LogLines().size();
    bool syncRan = false;
    TaskExecSync([] { throw EConvertError(QStringLiteral("Broken reply")); }, [&] { syncRan = true; },
                 Indicator);
    ASSERT_TRUE(WaitUntil([&] { return !Shown(); }));
    EXPECT_FALSE(syncRan);
    // The log is read as soon as the indicator hides, so the failure must be logged by then.
    // Exactly one line is expected, with the procedure name put before the exception's message.
    EXPECT_EQ(LogLinesWith(QStringLiteral(" E TaskExecSync:Broken reply"), first).size(), 1);
}

TEST(TaskExecSyncTest, WorkRunsOnAWorkerAndTheSecondProcedureOnTheUserInterfaceThread)
{
    QThread* workThread = nullptr;
    QThread* syncThread = nullptr;
    // Set last, after both thread pointers are written, so the plain pointers can be read once it
    // is true.
    std::atomic<bool> done{false};
    TaskExecSync([&] { workThread = QThread::currentThread(); },
                 [&] {
                     syncThread = QThread::currentThread();
                     done = true;
                 });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(syncThread, QThread::currentThread());
    // The task can still be listed after its second procedure has run. Waiting here keeps it out
    // of the exact count in the next test.
    EXPECT_TRUE(WaitUntil([] { return GTask->Count() == 0; }));
}

TEST(TaskExecSyncTest, RunningTaskIsRegisteredUntilItEnds)
{
    QSemaphore started, release;
    TaskExecSync([&] {
        started.release();
        release.acquire();
    });
    // Blocks this thread without handling events, so the worker has to start without help from the
    // event loop.
    started.acquire();
    EXPECT_EQ(GTask->Count(), 1);
    release.release();
    EXPECT_TRUE(WaitUntil([] { return GTask->Count() == 0; }));
}

TEST(FutureExecTest, WaitingFormReturnsTheText)
{
    EXPECT_EQ(FutureExec([] { return QStringLiteral("ok|4711"); }), QStringLiteral("ok|4711"));
}

TEST(FutureExecTest, WaitingFormRaisesTheFailureInTheCallerAndLogsIt)
{
    const int first = LogLines().size();
    try {
        // The lambda only throws, so its return type has to be spelled out. Catching EConvertError
        // shows that the exception keeps its type on the way from the worker to the caller.
        FutureExec([]() -> QString { throw EConvertError(QStringLiteral("Connect:refused")); });
        FAIL() << "no failure raised";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Connect:refused"));
    }
    EXPECT_EQ(LogLinesWith(QStringLiteral(" E Error:FutureExec:TaskStatus=Exception"), first).size(), 1);
}

TEST(FutureExecTest, MessageFormReturnsAtOnceAndAnnouncesTheTextOnTheUserInterfaceThread)
{
    QStringList received;
    QThread* listenerThread = nullptr;
    const int id = GMessageManager->SubscribeToMessage([&](QObject*, const QString& AText) {
        received.append(AText);
        listenerThread = QThread::currentThread();
    });
    // Released only after FutureExec has returned. A call that waited for the result would never
    // get past this point.
    QSemaphore release;
    EXPECT_EQ(FutureExec(
                  [&] {
                      release.acquire();
                      return QStringLiteral("42");
                  },
                  {}, nullptr, QStringLiteral("Done")),
              QString());
    release.release();
    EXPECT_TRUE(WaitUntil([&] { return !received.isEmpty(); }));
    // The announced text is the message name, a bar and the function's result: "Done" and "42"
    // give "Done|42".
    EXPECT_EQ(received, QStringList{QStringLiteral("Done|42")});
    EXPECT_EQ(listenerThread, QThread::currentThread());

    // A failing function announces nothing; its failure reaches the log.
    received.clear();
    const int first = LogLines().size();
    FutureExec([]() -> QString { throw Exception(QStringLiteral("lost")); }, {}, nullptr,
               QStringLiteral("Done"));
    EXPECT_TRUE(
        WaitUntil([&] { return !LogLinesWith(QStringLiteral(" E FutureExec:Done:lost"), first).isEmpty(); }));
    EXPECT_TRUE(received.isEmpty());
    // The listener refers to local variables, so it must be gone before the test returns.
    GMessageManager->Unsubscribe(id);
}

// The user interface keeps running while a slow server call is waited for:
// a repainting widget gets its paint events and timers keep firing.
TEST(FutureExecTest, EventsAreHandledWhileASlowCallIsWaitedFor)
{
    class PaintCounter : public QWidget
    {
    public:
        int Paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++Paints; }
    };
    PaintCounter widget;
    widget.resize(50, 50);
    widget.show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // Only requests a repaint; the paint event comes on a later pass of the loop, so Paints
        // shows that more than timers is handled.
        widget.update();
    });
    timer.start(20);
    const int paintsBefore = widget.Paints;

    const QString reply = FutureExec([] {
        // Sleeps on the worker. With a 20 ms timer, two seconds leave room for about 100 ticks, so
        // asking for 10 tolerates a slow machine.
        QThread::sleep(2);
        return QStringLiteral("ok");
    });

    EXPECT_EQ(reply, QStringLiteral("ok"));
    EXPECT_GE(ticks, 10);
    EXPECT_GE(widget.Paints - paintsBefore, 10);
}

TEST(DelayTest, ZeroReturnsWithoutHandlingEvents)
{
    bool handled = false;
    // A queued call is posted even though sender and receiver share a thread, so it runs only when
    // events are handled: not in Delay(0), but in Delay(1).
    QMetaObject::invokeMethod(
        qApp, [&] { handled = true; }, Qt::QueuedConnection);
    Delay(0);
    EXPECT_FALSE(handled);
    Delay(1);
    EXPECT_TRUE(handled);
}

// Waiting must let the thread sleep: a busy loop would burn a whole core.
TEST(DelayTest, HandlesEventsWhileTheThreadIdles)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    const std::clock_t cpuBefore = std::clock();
    Delay(500);
    // Spinning for the 500 ms would use about 0.5 s of processor time, twice the limit, while a
    // sleeping thread uses next to none.
    const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_GE(ticks, 5);
    EXPECT_LT(cpuSeconds, 0.25);
}

// The exception travels the other way here, from the user-interface thread back into the waiting
// worker, with type and message kept.
TEST(SynchronizeTest, FailureOnTheUserInterfaceThreadIsRaisedInTheWorker)
{
    QString caught;
    QThread* ranOn = nullptr;
    std::atomic<bool> done{false};
    TaskExecSync([&] {
        try {
            Synchronize([&] {
                ranOn = QThread::currentThread();
                throw EListError(QStringLiteral("List index out of bounds (3)"));
            });
        } catch (const EListError& e) {
            caught = e.message();
        }
        // Outside the try block, so it is set after the catch has stored the message.
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    EXPECT_EQ(ranOn, QThread::currentThread());
    EXPECT_EQ(caught, QStringLiteral("List index out of bounds (3)"));
    EXPECT_TRUE(WaitUntil([] { return GTask->Count() == 0; }));
}

// At shutdown the user-interface thread runs no loop any more: a worker that
// hands work to it must not wait forever and keep the program from ending.
TEST(SynchronizeTest, HandOverIsDroppedOnceTheApplicationIsClosing)
{
    SetTerminating(true);
    bool ran = false;
    QString failure;
    // A plain thread, joined without an event loop, stands for the shutdown state: if Synchronize
    // waited for this thread, join would never return.
    std::thread worker([&] {
        try {
            Synchronize([&] { ran = true; });
        } catch (const Exception& e) {
            failure = e.message();
        }
    });
    worker.join();
    // The flag holds for the whole process; left set, it would make later tests' hand-overs fail.
    SetTerminating(false);
    // Gives a call that was queued in spite of the flag its chance to run, so ran shows that it
    // was dropped and not merely late.
    QCoreApplication::processEvents();
    EXPECT_EQ(failure, QStringLiteral("Synchronize:The application is closing."));
    EXPECT_FALSE(ran);
}

TEST(SynchronizeTest, IsMainThreadTellsTheUserInterfaceThreadFromAWorker)
{
    EXPECT_TRUE(IsMainThread());
    // -1 means no answer yet, which keeps the wait apart from the answers 0 and 1.
    std::atomic<int> onWorker{-1};
    TaskExecSync([&] { onWorker = IsMainThread() ? 1 : 0; });
    ASSERT_TRUE(WaitUntil([&] { return onWorker >= 0; }));
    EXPECT_EQ(onWorker, 0);
}

// A dialog asked for on a worker is shown on the user-interface thread; the
// worker waits until it is closed and its callback has run.
TEST(SynchronizeTest, DialogFromAWorkerIsShownOnTheUserInterfaceThread)
{
    TDialogRecorder dialogs;
    QThread* callbackThread = nullptr;
    std::atomic<bool> workerContinued{false};
    std::atomic<bool> done{false};
    TaskExecSync([&] {
        Error(QStringLiteral("Keine Verbindung"), [&] { callbackThread = QThread::currentThread(); });
        // Evaluated right after Error returns: true only if the callback had already run, which
        // proves that the worker waited.
        workerContinued = callbackThread != nullptr;
        done = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
    ASSERT_EQ(dialogs.Shown().size(), 1);
    EXPECT_EQ(dialogs.Shown().at(0).Kind, TDialogKind::Error);
    EXPECT_EQ(dialogs.Shown().at(0).Thread, QThread::currentThread());
    EXPECT_EQ(callbackThread, QThread::currentThread());
    EXPECT_TRUE(workerContinued);
}

} // namespace
