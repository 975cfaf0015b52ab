#pragma once

// The login frame: covers the main area with the e-mail and password fields,
// the two remember switches and the login button, and hands the login itself
// to the main window's callback. After an update the program logs in again by
// itself, without showing the frame.

#include "OrvelControls.h"
#include "TOverlaySlide.h"

#include <QWidget>
#include <functional>

class QFrame;
class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace zelvo {

class TSwitch;
class TfraLogin;

// "ok" for a good login, otherwise the text for the operator, or empty when
// the program is about to end.
using TLoginEvent = std::function<QString(TfraLogin* ALoginFrame)>;

// When false, TfraLogin::Check does nothing. The first activation sets it.
extern bool IsDoLogin;

class TfraLogin : public QWidget
{
    Q_OBJECT

public:
    // The only entry point: lays an input lock and the frame over AOwner and
    // starts the login (silent or visible). ALoginProc must be given.
    static void Check(QWidget* AOwner, TLoginEvent ALoginProc);

    // Created hidden, as a child of AOwner. Outside the "localhost" mode the
    // two fields start empty.
    explicit TfraLogin(QWidget* AOwner);
    ~TfraLogin() override;

    // Logs in silently with a fresh automatic-login key, or prepares the
    // fields and slides the frame in.
    void Init();
    // After a log off: the frame slides in again for the next operator, with
    // the input lock and Enter in the fields as at the first login.
    void Reopen();
    void btnLoginClick();
    // Forgets the remembered password and the automatic-login key, in memory
    // and in the database; the remembered user stays.
    static void ForgetLogin();

    // The control the frame covers.
    QWidget* FControl;
    TLoginEvent OnLogin;
    // Set by Init when a fresh automatic-login key was found.
    bool IsSilent = false;
    // Transparent cover over the owner that holds back input while the login
    // is pending.
    QWidget* AppLock = nullptr;

    // Controls, named like their object names
    QFrame* rectLogin;
    QFrame* Rectangle4;
    TLabel* Image9;
    QLineEdit* edUser;
    QWidget* Layout1;
    TLabel* lbSaveUser;
    TSwitch* Switch1;
    QLineEdit* edPassword;
    QWidget* Layout2;
    TLabel* lbSavePassword;
    TSwitch* Switch2;
    QPushButton* btnLogin;
    TLabel* Label2;
    TLabel* lbCheckServer;

    // Time of each slide of the frame.
    static constexpr int SlideMs = TOverlaySlide::DurationMs;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    // Tab runs round the frame's own controls, never to the window behind it.
    bool focusNextPrevChild(bool ANext) override;

private:
    void BuildControls();
    void edUserKeyDown(QKeyEvent* AKey);
    // Reads the automatic-login key; true when it is fresh and complete.
    bool ReadAutoLoginKey();
    void ShowVisibleLogin();
    void LoginSucceeded();
    void LoginFailed(const QString& AText);

    TOverlaySlide* FSlide;
    // A login is running; a second press meanwhile is ignored.
    bool FLoginRunning = false;
};

} // namespace zelvo
