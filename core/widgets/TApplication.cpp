/*
 * Ties Qt's event loop to the program's error handling and lends the shell its message box and
 * busy indicator through two callbacks, registered on construction and withdrawn on destruction.
 * An exception that escapes an event goes from notify to HandleException, which calls the handler
 * in GHandler or logs the error when none is set. That handler is shared by the whole process and
 * guarded by GHandlerLock.
 */
#include "TApplication.h"

#include "OrvelErrors.h"
#include "OrvelFMXControls.h"
#include "OrvelUtils.h"
#include "TMessageDialog.h"

#include <QMutex>

namespace zelvo {

namespace {

QMutex GHandlerLock;
TApplication::TExceptionHandler GHandler;

} // namespace

// The message box and the busy indicators of this library serve the shell's dialogs and tasks.
TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    SetStandardDialogPresenter([](TDialogKind AKind, const QString& AText) {
        TMessageDialog box(AKind, AText);
        return box.Ask();
    });
    SetProgressDisplay([](QObject* AProgressIndicator, bool ABegin) {
        // An object that is no widget becomes null here, which BeginProgress and EndProgress
        // ignore.
        QWidget* indicator = qobject_cast<QWidget*>(AProgressIndicator);
        if (ABegin)
            BeginProgress(indicator);
        else
            EndProgress(indicator);
    });
}

TApplication::~TApplication()
{
    SetProgressDisplay(nullptr);
    SetStandardDialogPresenter({});
}

bool TApplication::notify(QObject* AReceiver, QEvent* AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (...) {
        HandleException(AReceiver, std::current_exception());
    }
    return false;
}

bool TApplication::event(QEvent* AEvent)
{
    // The base class goes first, as its handling settles whether the quit stays accepted.
    const bool handled = QApplication::event(AEvent);
    // A quit that the windows did not refuse ends the message loop.
    if (AEvent->type() == QEvent::Quit && AEvent->isAccepted())
        SetTerminating(true);
    return handled;
}

TApplication::TExceptionHandler TApplication::SetExceptionHandler(TExceptionHandler AHandler)
{
    QMutexLocker lock(&GHandlerLock);
    // After the swap AHandler holds the previous handler, which is what the caller gets back.
    std::swap(GHandler, AHandler);
    return AHandler;
}

void TApplication::HandleException(QObject* ASender, std::exception_ptr AError)
{
    TExceptionHandler handler;
    {
        QMutexLocker lock(&GHandlerLock);
        // Copied under the lock but called outside it, so a handler may itself call
        // SetExceptionHandler without a deadlock.
        handler = GHandler;
    }
    try {
        if (handler)
            handler(ASender, AError);
        else
            LogE(QStringLiteral("Unhandled exception (Sender=") + ClassNameOf(ASender) +
                 QStringLiteral("):") + ExceptionMessage(AError));
    } catch (...) {
        qCritical("Unhandled exception in the application's exception handler");
    }
}

} // namespace zelvo
