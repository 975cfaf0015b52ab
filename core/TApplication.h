#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace zelvo {

// The program's application object. Every event passes through notify, which
// catches any exception an event handler lets escape and hands it to the
// application-wide handler: no exception crosses the event loop, and the
// program keeps running.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    // ASender: the object whose event failed (none when unknown).
    using TExceptionHandler = std::function<void(QObject* ASender, std::exception_ptr AError)>;

    TApplication(int& argc, char** argv);

    bool notify(QObject* AReceiver, QEvent* AEvent) override;

    // Installs the application-wide handler (the main window does so when it
    // is created) and returns the previous one. Without a handler the error
    // is logged.
    static TExceptionHandler SetExceptionHandler(TExceptionHandler AHandler);
    // Gives an error to the installed handler; never raises.
    static void HandleException(QObject* ASender, std::exception_ptr AError);

protected:
    bool event(QEvent* AEvent) override;
};

} // namespace zelvo
