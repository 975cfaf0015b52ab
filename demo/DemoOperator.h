#pragma once

// A scripted operator at the program's window: finds controls by their object
// names, clicks and types with real input events, waits for what the program
// shows and takes screenshots of what the X server displays. Whatever does not
// come in time ends the walk with a TDemoFailure that names the step.

#include <QDir>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <stdexcept>

class QLineEdit;
class QTimer;

namespace zelvo {

class TDemoFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TDemoOperator
{
public:
    // Long enough for a server call on a loaded machine; a step that takes
    // longer has failed.
    static constexpr int WaitMs = 30000;

    // Screenshots go to AShotDir, each name preceded by AShotPrefix.
    TDemoOperator(QWidget& AWindow, const QString& AShotDir, const QString& AShotPrefix = {});
    ~TDemoOperator();
    TDemoOperator(const TDemoOperator&) = delete;
    TDemoOperator& operator=(const TDemoOperator&) = delete;

    // Starts the next numbered step and logs it; failures name it.
    void Step(const QString& AText);
    int StepNumber() const { return FStep; }
    // Logs a line of the walk.
    static void Log(const QString& AText);
    [[noreturn]] void Fail(const QString& AText) const;

    // Something is moving (a page or menu slide): clicks wait until it ends.
    void SetBusy(std::function<bool()> ABusy) { FBusy = std::move(ABusy); }

    // The control named AName, or none.
    template <class T> T* Lookup(const QString& AName) const
    {
        return FWindow ? FWindow->findChild<T*>(AName) : nullptr;
    }
    template <class T> T* Find(const QString& AName) const
    {
        T* control = Lookup<T>(AName);
        if (!control)
            Fail(QStringLiteral("the window has no control \"%1\"").arg(AName));
        return control;
    }

    // Runs the event loop until ACondition holds or AMs have passed; true when it holds.
    bool Within(int AMs, const std::function<bool()>& ACondition) const;
    // Runs the event loop until ACondition holds; fails with AWhat otherwise.
    void WaitFor(const QString& AWhat, const std::function<bool()>& ACondition, int AMs = WaitMs) const;
    // Waits until AControl is shown, enabled and still, then clicks its centre.
    void Click(QWidget* AControl) const;
    // Clicks into AEdit, selects what it holds and types AText over it.
    void TypeInto(QLineEdit* AEdit, const QString& AText) const;
    void Key(QWidget* AControl, int AKey) const;

    // Saves what the screen shows of AWindow (the program's window when none)
    // and of any message box over it as AFile in the screenshot folder.
    void Shot(const QString& AFile, QWidget* AWindow = nullptr) const;

    // Message boxes are answered with their default button once they were
    // photographed (as NN-<AName>.png, NN the step, "message" unless set by
    // ExpectMessage; a name ending in ".png" is taken as it is). Their texts, taken by TakeMessages.
    void ExpectMessage(const QString& AName) { FMessageName = AName; }
    // Questions are answered with "Ja" when AYes, else with "Nein".
    void AnswerQuestions(bool AYes) { FQuestionYes = AYes; }
    QStringList TakeMessages();
    // Fails when the program said something no step asked for.
    void NoMessages();

    // Runs AOpen, which opens a modal window of type T and returns when it is
    // closed; AInside runs while it is open and must close it.
    template <class T>
    void WithModal(const QString& AWhat, const std::function<void()>& AOpen,
                   const std::function<void(T&)>& AInside)
    {
        WithModalWidget(
            AWhat, AOpen, [](QWidget* AModal) { return qobject_cast<T*>(AModal) != nullptr; },
            [&AInside](QWidget& AModal) { AInside(static_cast<T&>(AModal)); });
    }

private:
    void WithModalWidget(const QString& AWhat, const std::function<void()>& AOpen,
                         const std::function<bool(QWidget*)>& AIsIt,
                         const std::function<void(QWidget&)>& AInside);
    void AnswerMessageBox();
    QString Numbered(const QString& AName) const;

    QPointer<QWidget> FWindow;
    QDir FShots;
    QString FShotPrefix;
    QTimer* FMessageWatch;
    std::function<bool()> FBusy;
    int FStep = 0;
    QString FStepText;
    QString FMessageName;
    QStringList FMessages;
    bool FAnswering = false;
    bool FQuestionYes = false;
};

} // namespace zelvo
