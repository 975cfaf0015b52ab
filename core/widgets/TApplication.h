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
    ~TApplication() override;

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

// Installs an application-wide handler for as long as this object lives;
// the previous handler comes back afterwards.
class TExceptionHandlerScope
{
public:
    TExceptionHandlerScope() = default;
    explicit TExceptionHandlerScope(TApplication::TExceptionHandler AHandler)
        : FPrevious(TApplication::SetExceptionHandler(std::move(AHandler))), FInstalled(true)
    {
    }
    ~TExceptionHandlerScope()
    {
        if (FInstalled)
            TApplication::SetExceptionHandler(std::move(FPrevious));
    }
    TExceptionHandlerScope(const TExceptionHandlerScope&) = delete;
    TExceptionHandlerScope& operator=(const TExceptionHandlerScope&) = delete;

private:
    TApplication::TExceptionHandler FPrevious;
    bool FInstalled = false;
};

} // namespace zelvo
