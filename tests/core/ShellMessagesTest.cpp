#include "DialogRecorder.h"
#include "Exceptions.h"
#include "OrvelErrors.h"
#include "OrvelFMXUtils.h"
#include "TApplication.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelvo;

namespace {

TEST(MessageBusTest, ListenersRunOnTheSendersThreadBeforeSendReturns)
{
    QObject sender;
    QStringList received;
    QList<QObject*> senders;
    QThread* listenerThread = nullptr;
    const int id = GMessageManager->SubscribeToMessage([&](QObject* ASender, const QString& AText) {
        received.append(AText);
        senders.append(ASender);
        listenerThread = QThread::currentThread();
    });

    QThread worker;
    QObject::connect(&worker, &QThread::started, [&] {
        SendMessage(&sender, QStringLiteral("LogE|Download failed"));
        worker.quit();
    });
    worker.start();
    worker.wait();
    EXPECT_EQ(listenerThread, &worker);
    SendMessage(QStringLiteral("UpdateVersion"));

    EXPECT_EQ(received,
              (QStringList{QStringLiteral("LogE|Download failed"), QStringLiteral("UpdateVersion")}));
    EXPECT_EQ(senders, (QList<QObject*>{&sender, nullptr}));

    GMessageManager->Unsubscribe(id);
    SendMessage(QStringLiteral("LogI|late"));
    EXPECT_EQ(received.size(), 2);
}

TEST(DialogTest, EveryBoxGoesThroughThePresenterAndTheCallbackRunsAfterItCloses)
{
    TDialogRecorder dialogs;
    QStringList order;
    Info(QStringLiteral("Gespeichert"));
    Warning(QStringLiteral("Achtung"), [&] {
        order.append(QStringLiteral("warning closed, shown=") + QString::number(dialogs.Shown().size()));
    });
    Error(QStringLiteral("Fehler beim Login"), [&] { order.append(QStringLiteral("error closed")); });
    ShowMessage(QStringLiteral("Message/Command not defined:\nFoo"));

    const QList<TDialogRecorder::TShown> shown = dialogs.Shown();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].Kind, TDialogKind::Information);
    EXPECT_EQ(shown[1].Kind, TDialogKind::Warning);
    EXPECT_EQ(shown[2].Kind, TDialogKind::Error);
    EXPECT_EQ(shown[3].Kind, TDialogKind::Message);
    EXPECT_EQ(dialogs.Texts(), (QStringList{QStringLiteral("Gespeichert"), QStringLiteral("Achtung"),
                                            QStringLiteral("Fehler beim Login"),
                                            QStringLiteral("Message/Command not defined:\nFoo")}));
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("warning closed, shown=2"), QStringLiteral("error closed")}));
}

// An object whose event handler fails, as a faulty click handler would.
class FailingObject : public QObject
{
public:
    bool event(QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::User)
            throw EConvertError(QStringLiteral("StrToInt:'abc' is not a valid integer"));
        return QObject::event(AEvent);
    }
};

TEST(ApplicationObjectTest, ExceptionFromAnEventHandlerReachesTheInstalledHandler)
{
    QList<QObject*> senders;
    QStringList messages;
    const auto previous = TApplication::SetExceptionHandler([&](QObject* ASender, std::exception_ptr AError) {
        senders.append(ASender);
        messages.append(ExceptionMessage(AError));
    });
    FailingObject failing;

    QEvent sent(QEvent::User);
    QCoreApplication::sendEvent(&failing, &sent);
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QCoreApplication::processEvents();

    EXPECT_EQ(senders, (QList<QObject*>{&failing, &failing}));
    EXPECT_EQ(messages, (QStringList(2, QStringLiteral("StrToInt:'abc' is not a valid integer"))));
    TApplication::SetExceptionHandler(previous);
}

TEST(ApplicationObjectTest, FailingHandlerDoesNotRaise)
{
    const auto previous = TApplication::SetExceptionHandler(
        [](QObject*, std::exception_ptr) { throw Exception(QStringLiteral("handler broken")); });
    FailingObject failing;
    QEvent sent(QEvent::User);
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&failing, &sent));
    TApplication::SetExceptionHandler(previous);
}

TEST(ErrorTextTest, NestedErrorsGiveTheirInnerAndBaseError)
{
    std::exception_ptr error;
    try {
        try {
            try {
                throw EConvertError(QStringLiteral("base"));
            } catch (...) {
                std::throw_with_nested(Exception(QStringLiteral("inner")));
            }
        } catch (...) {
            std::throw_with_nested(Exception(QStringLiteral("outer")));
        }
    } catch (...) {
        error = std::current_exception();
    }
    EXPECT_EQ(ExceptionMessage(error), QStringLiteral("outer"));
    EXPECT_EQ(ExceptionMessage(InnerException(error)), QStringLiteral("inner"));
    EXPECT_EQ(ExceptionMessage(BaseException(error)), QStringLiteral("base"));

    const auto plain = std::make_exception_ptr(std::runtime_error("plain"));
    EXPECT_FALSE(InnerException(plain));
    EXPECT_EQ(ExceptionMessage(BaseException(plain)), QStringLiteral("plain"));
    EXPECT_EQ(ExceptionMessage(std::make_exception_ptr(42)), QStringLiteral("Unknown exception"));
}

TEST(ClosingTest, TerminatingOnceTheMessageLoopIsAskedToEnd)
{
    EXPECT_FALSE(IsTerminating());
    bool flagWhileRunning = true;
    QTimer::singleShot(0, [&] {
        flagWhileRunning = IsTerminating();
        Terminate();
    });
    QCoreApplication::exec();
    EXPECT_FALSE(flagWhileRunning);
    EXPECT_TRUE(IsTerminating());
    SetTerminating(false);
}

} // namespace
