/*
 * Checks how the program passes on messages and errors: the message bus, the message boxes,
 * exceptions that leave an event handler, chains of nested exceptions, and the flag that says the
 * program is closing. One box test records what is asked for and compares it; the others open real
 * boxes and read their sizes, texts and pixels. Listeners, the exception handler and the closing
 * flag belong to the whole process, so a test that changes one puts it back before it ends.
 */
#include "DialogRecorder.h"
#include "Exceptions.h"
#include "OrvelErrors.h"
#include "OrvelFMXUtils.h"
#include "TApplication.h"
#include "TMessageDialog.h"
#include "WaitFor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelvo;
using zelvo::test::WaitFor;

namespace {

TEST(MessageBusTest, ListenersRunOnTheSendersThreadBeforeSendReturns)
{
    QObject sender;
    QStringList received;
    QList<QObject*> senders;
    QThread* listenerThread = nullptr;
    // The listener holds this test's locals by reference, so it must be unsubscribed before they
    // go out of scope.
    const int id = GMessageManager->SubscribeToMessage([&](QObject* ASender, const QString& AText) {
        received.append(AText);
        senders.append(ASender);
        listenerThread = QThread::currentThread();
    });

    QThread worker;
    // Connected without a receiver object, the lambda runs on the thread that emits started, which
    // is the worker.
    QObject::connect(&worker, &QThread::started, [&] {
        SendMessage(&sender, QStringLiteral("LogE|Download failed"));
        worker.quit();
    });
    worker.start();
    // This thread runs no event loop while it waits, so a message queued to it would not have
    // arrived by the checks below. The wait also ends the worker's access to the lists before they
    // are read here.
    worker.wait();
    EXPECT_EQ(listenerThread, &worker);
    // Sent without a sender, which the listener sees as a null pointer.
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
    // The number of boxes shown so far fixes the order: 2 means that the warning's own box had
    // already been through the presenter and the error's had not.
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

// Every box, whoever opens it and from whichever thread, in the one look: a
// card with a border and a shadow, an icon of the kind (none for the plain
// box), buttons a finger hits that carry no icon.
TEST(DialogTest, EveryKindThroughEveryPathHasTheSameLookAndTouchSizedButtons)
{
    QWidget host;
    host.setObjectName(QStringLiteral("frmMain"));
    host.resize(1024, 768);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    struct TSeen
    {
        QString Text;
        QStringList Buttons;
        bool Covers = false;
    };
    QList<TSeen> seen;
    // Findings are gathered here and checked at the end. A failed assertion inside the timer's
    // lambda would only leave the lambda, before the click, and the box would stay open with its
    // caller waiting.
    QString trouble;
    // Inspects the box in front and presses its last button ("OK", or "Nein").
    QTimer inspector;
    inspector.setInterval(20);
    // Each box blocks its caller in an event loop of its own, and the timer fires inside that
    // loop. It must therefore run before the first box opens, or nothing would close it.
    QObject::connect(&inspector, &QTimer::timeout, [&] {
        auto* box = qobject_cast<TMessageDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // The box lies in the middle of its window, which is dimmed all over.
        const auto* cover = host.findChild<QWidget*>(QStringLiteral("MessageCover"));
        // The box and the host are both windows, so their geometries share the screen's
        // coordinates. The cover is a child of the host and is compared with the host's own
        // rectangle, which begins at 0,0.
        const bool covers = host.geometry().contains(box->geometry()) &&
                            box->geometry().center() == host.geometry().center() && cover &&
                            cover->isVisible() && cover->geometry() == host.rect();
        TSeen shown{box->TextLabel()->text(), {}, covers};
        // The card casts a shadow: just below it the dimmed window is darker than far from it.
        const QImage face = box->grab().toImage();
        // The card's place within the box; the picture above also holds the margin around the
        // card, where the shadow falls.
        const QRect c = box->Card()->geometry();
        const int shade = qGray(face.pixel(c.center().x(), c.bottom() + 6));
        const int clear = qGray(face.pixel(2, 2));
        // The shadow has to be at least 20 grey levels darker: with 90 away from the card, 70
        // under it passes and 71 is reported.
        if (shade + 20 > clear)
            trouble +=
                QStringLiteral("no shadow (%1 under the card, %2 away from it); ").arg(shade).arg(clear);
        // The card's edge is drawn in the accent colour, its inside in the ground colour.
        const QImage card = box->Card()->grab().toImage();
        const QColor edge = card.pixelColor(card.width() / 2, 1);
        const QColor inside = card.pixelColor(card.width() / 2, 10);
        // Only the green channel is judged, with wide limits instead of exact colours: 150 or more
        // at the edge, 100 or less inside.
        if (edge.green() < 150 || inside.green() > 100)
            trouble += QStringLiteral("no bordered card (%1, %2); ").arg(edge.name(), inside.name());
        for (QPushButton* b : box->Buttons()) {
            shown.Buttons.append(b->text());
            if (b->height() < 48 || !b->icon().isNull())
                trouble +=
                    QStringLiteral("button %1 is %2 high or has an icon; ").arg(b->text()).arg(b->height());
        }
        // Recorded before the click, since the click ends the box.
        seen.append(shown);
        box->Buttons().last()->click();
    });
    inspector.start();

    EXPECT_FALSE(TMessageDialog::Icon(TDialogKind::Information, 48).isNull());
    EXPECT_TRUE(TMessageDialog::Icon(TDialogKind::Message, 48).isNull());

    Info(QStringLiteral("info"));
    Warning(QStringLiteral("warning"));
    Error(QStringLiteral("error"));
    ShowMessage(QStringLiteral("message"));
    EXPECT_FALSE(Question(QStringLiteral("question"))) << "the last button says no";
    // Starts as true, so that false at the end can only come from the worker's question.
    bool answered = true;
    QThread worker;
    QObject::connect(&worker, &QThread::started, [&] {
        Error(QStringLiteral("error from a worker"));
        answered = Question(QStringLiteral("question from a worker"));
        worker.quit();
    });
    worker.start();
    // The worker's boxes need this thread's event loop, for the inspecting timer as well, so a
    // plain worker.wait() here would block both threads.
    ASSERT_TRUE(WaitFor([&] { return worker.isFinished(); }, 10000));
    EXPECT_FALSE(answered);

    const QStringList ok{QStringLiteral("OK")};
    const QStringList yesNo{QStringLiteral("Ja"), QStringLiteral("Nein")};
    // Four boxes with one button and one question from this thread, then an error and a question
    // from the worker.
    ASSERT_EQ(seen.size(), 7) << trouble.toStdString();
    const QList<QStringList> buttons{ok, ok, ok, ok, yesNo, ok, yesNo};
    for (int i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(seen[i].Text.toStdString());
        EXPECT_EQ(seen[i].Buttons, buttons[i]);
        EXPECT_TRUE(seen[i].Covers) << "the box does not lie over its dimmed window";
    }
    EXPECT_FALSE(host.findChild<QWidget*>(QStringLiteral("MessageCover"))) << "the window stays dimmed";
    EXPECT_TRUE(trouble.isEmpty()) << trouble.toStdString();
}

TEST(DialogTest, LongTechnicalTextsWrapInsideTheBoxWithEveryLineShown)
{
    const QString text =
        QStringLiteral("Keine Verbindung zum Server.\r\nExecuteCommand:Command=TServerMethods1."
                       "GetMethod;HttpClient:GET http://127.0.0.1:40312/datasnap/rest/"
                       "TServerMethods1/GetMethod/0123456789abcdef0123456789abcdef/");
    // Over a window and on its own the card keeps its width.
    QWidget host;
    host.resize(977, 1051);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The cast gives both entries one type; the list's type could not be deduced from a bare
    // nullptr beside &host.
    for (QWidget* window : {static_cast<QWidget*>(nullptr), &host}) {
        SCOPED_TRACE(window ? "over its window" : "on its own");
        TMessageDialog box(TDialogKind::Error, text, window);
        // show() returns at once, unlike a modal call, so the test can measure the open box;
        // processing the events lets the layout settle first.
        box.show();
        QApplication::processEvents();
        const QLabel* label = box.TextLabel();
        EXPECT_LE(label->width(), box.Card()->maximumWidth());
        // heightForWidth() is the height the wrapped text needs at the width the label really got;
        // a lower label would hide its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the last lines are cut off";
        // The label may hold zero-width spaces, which let a long address without blanks wrap.
        // Apart from them the text must be unchanged, line breaks included.
        EXPECT_EQ(label->text().remove(QChar(0x200B)), text);
        box.close();
    }
}

// A box that comes up over another box, wider than it: beyond the box under it, it shows the
// dimmed window, not a ground of its own. Once both close, and after a box destroyed while it
// shows, the window is as it was.
TEST(DialogTest, ABoxShowsTheWindowsUnderItAndTakesTheirDimmingWithIt)
{
    QWidget host;
    host.resize(1024, 768);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The undimmed colour of a point near the window's corner, for comparison after the boxes have
    // gone.
    const QColor plain = host.grab().toImage().pixelColor(10, 10);

    TMessageDialog waiting(TDialogKind::Message, QStringLiteral("Bitte warten …"), &host);
    waiting.show();
    QApplication::processEvents();
    // The parent is the waiting box, not the host, so the host is reached only through two levels.
    // The repeated sentence makes this box the wider one.
    TMessageDialog error(TDialogKind::Error,
                         QString(QStringLiteral("Der Server antwortet nicht. ")).repeated(6), &waiting);
    error.show();
    QApplication::processEvents();
    // Without this the corner read below might lie over the waiting box instead of beside it, and
    // the comparison would prove nothing.
    ASSERT_GT(error.width(), waiting.width());

    const QImage face = error.grab().toImage();
    const QPoint corner = error.mapToGlobal(QPoint(2, 2));
    // The same point on the screen is read from both pictures: from the box's coordinates to the
    // screen's, and from there to the host's.
    const QColor window = host.grab().toImage().pixelColor(host.mapFromGlobal(corner));
    EXPECT_EQ(face.pixelColor(2, 2), window) << "beyond the box under it the window does not show";
    EXPECT_LT(window.lightness(), plain.lightness()) << "the window is not dimmed";

    error.close();
    waiting.close();
    QApplication::processEvents();
    // Equality, not just a lighter colour: dimming left behind by either of the two boxes would
    // show here.
    EXPECT_EQ(host.grab().toImage().pixelColor(10, 10), plain) << "the window stays dimmed";
    {
        // Not closed before the block ends, so the destructor alone has to take the dimming away.
        TMessageDialog dropped(TDialogKind::Information, QStringLiteral("Gespeichert."), &host);
        dropped.show();
        QApplication::processEvents();
    }
    EXPECT_EQ(host.grab().toImage().pixelColor(10, 10), plain)
        << "a box destroyed while it shows leaves the window dimmed";
}

// An object whose event handler fails, as a faulty click handler would.
class FailingObject : public QObject
{
public:
    bool event(QEvent* AEvent) override
    {
        // Only the user event fails; all others are handled as usual, so the object can live in a
        // normal event loop.
        if (AEvent->type() == QEvent::User)
            throw EConvertError(QStringLiteral("StrToInt:'abc' is not a valid integer"));
        return QObject::event(AEvent);
    }
};

TEST(ApplicationObjectTest, ExceptionFromAnEventHandlerReachesTheInstalledHandler)
{
    QList<QObject*> senders;
    QStringList messages;
    // The handler holds this test's locals by reference, so the previous one has to be back in
    // place before the test returns.
    const auto previous = TApplication::SetExceptionHandler([&](QObject* ASender, std::exception_ptr AError) {
        senders.append(ASender);
        messages.append(ExceptionMessage(AError));
    });
    FailingObject failing;

    QEvent sent(QEvent::User);
    QCoreApplication::sendEvent(&failing, &sent);
    // sendEvent() delivers at once, while a posted event waits for processEvents(). The queue
    // deletes what is posted to it, hence an event from the heap here and one on the stack above.
    // Both ways must reach the handler with the failing object as sender.
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QCoreApplication::processEvents();

    EXPECT_EQ(senders, (QList<QObject*>{&failing, &failing}));
    EXPECT_EQ(messages, (QStringList(2, QStringLiteral("StrToInt:'abc' is not a valid integer"))));
    TApplication::SetExceptionHandler(previous);
}

TEST(ApplicationObjectTest, FailingHandlerDoesNotRaise)
{
    // The handler itself throws, and that second exception must not get out of sendEvent() either.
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
                // throw_with_nested() takes along the exception being handled at that moment, so
                // each layer has to be thrown inside the catch block of the one before. The chain
                // then reads outer, inner, base.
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
    // An error with nothing nested has no inner error and is its own base. A thrown value that is
    // no exception object, such as 42, gives a fixed text.
    EXPECT_FALSE(InnerException(plain));
    EXPECT_EQ(ExceptionMessage(BaseException(plain)), QStringLiteral("plain"));
    EXPECT_EQ(ExceptionMessage(std::make_exception_ptr(42)), QStringLiteral("Unknown exception"));
}

TEST(ClosingTest, TerminatingOnceTheMessageLoopIsAskedToEnd)
{
    EXPECT_FALSE(IsTerminating());
    // Starts as true, so only the callback, run while the loop is still going, can make it false.
    bool flagWhileRunning = true;
    // A timer of 0 ms fires only once exec() runs, so Terminate() meets a running loop and ends
    // it.
    QTimer::singleShot(0, [&] {
        flagWhileRunning = IsTerminating();
        Terminate();
    });
    QCoreApplication::exec();
    EXPECT_FALSE(flagWhileRunning);
    EXPECT_TRUE(IsTerminating());
    // The flag outlasts the loop, and later tests in the same process would otherwise find the
    // program closing.
    SetTerminating(false);
}

} // namespace
