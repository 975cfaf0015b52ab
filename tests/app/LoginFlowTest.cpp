// The login from the first activation to the logged-in home page, against the
// reference server: the visible login, its failures, the silent login after
// an update and what a remembered login leaves in the database.

#include "LoginTestSupport.h"
#include "MainWindowRoles.h"
#include "OrvelClasses.h"
#include "OrvelFMXUtils.h"
#include "ShiftPage.h"
#include "TClickLabel.h"
#include "TMultiView.h"
#include "TSwitch.h"

#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace zelvo;
using namespace zelvo::test;

namespace {

// The fixture adds the usual start with a visible login to ProgramRun, and a request count that
// shows whether an action reached the server. Tests that need settings in place before the first
// activation call StartUnits, SeedSettings and ShowWindow themselves instead of StartVisibleLogin.
class LoginFlow : public ProgramRun
{
protected:
    // A first start with the visible login, pointed at the reference server.
    void StartVisibleLogin()
    {
        StartUnits();
        ShowWindow();
        // Setting the address after the window is shown is early enough, because the visible login
        // connects only when the operator logs in.
        PointAtServer(Server->Port());
        // The frame slides in, so being visible isn't enough; at y 0 it has arrived.
        ASSERT_TRUE(WaitFor([this] { return Frame()->isVisible() && Frame()->y() == 0; }));
    }

    int GetPlatformNameRequests() const
    {
        // Tests compare this count before and after an action: an unchanged value shows that no
        // new connection was set up.
        return Server->CountRequests(QStringLiteral("DSAdmin/GetPlatformName"));
    }
};

} // namespace

TEST_F(LoginFlow, GoodLoginNamesTheHotspotUnlocksTheMenuAndSlidesTheFrameAway)
{
    StartVisibleLogin();
    EXPECT_FALSE(Window->btnMenu->isEnabled());
    // The lock has to be up at the start, or finding it gone after the login would prove nothing.
    ASSERT_TRUE(Lock()->isVisible());

    LoginWith(KDemoUser, KDemoPassword);

    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
    EXPECT_EQ(Window->lbCaptionMain->text(), QStringLiteral("Zelvo - ") + KDemoHotspot);
    EXPECT_TRUE(Window->btnMenu->isEnabled());
    EXPECT_FALSE(GetVar(QStringLiteral("HotspotId")).isEmpty());
    EXPECT_FALSE(GetVar(QStringLiteral("SubUserLogindataId")).isEmpty());
    // The session variable holds the MD5 of the password, not the password itself.
    EXPECT_EQ(GetVar(QStringLiteral("app.password")), MD5(KDemoPassword));
    EXPECT_EQ(Window->labInfo->text(), QStringLiteral("REST-Host: 127.0.0.1"));
    // isHidden() asks about the label's own state, whatever its parents show. The text is filled
    // in all the same.
    EXPECT_TRUE(Window->labInfo->isHidden()) << "shown only in the developer mode";
    EXPECT_FALSE(Lock()->isVisible());
    // Menu and lock change with the login itself, but the frame leaves in an animation, so only
    // this check waits.
    EXPECT_TRUE(WaitFor([this] { return !Frame()->isVisible(); })) << "the frame stays in view";

    // Enter no longer logs in.
    const int logins = Server->Inspect(QStringLiteral("logins")).size();
    // The key goes straight to the edit field although its frame is out of view, which is how a
    // leftover Enter handler would show up as one more login on the server.
    QTest::keyClick(Frame()->edUser, Qt::Key_Return);
    EXPECT_EQ(Server->Inspect(QStringLiteral("logins")).size(), logins);
    EXPECT_EQ(Window->lbCaptionMain->text(), QStringLiteral("Zelvo - ") + KDemoHotspot);
}

TEST_F(LoginFlow, WrongPasswordShowsTheServersTextAndTheNextAttemptNeedsNoNewConnection)
{
    StartVisibleLogin();

    LoginWith(KDemoUser, QStringLiteral("wrong"));

    ASSERT_EQ(Dialogs->Shown().size(), 1);
    EXPECT_EQ(Dialogs->Shown()[0].Kind, TDialogKind::Error);
    EXPECT_EQ(Dialogs->Shown()[0].Text, QStringLiteral("Fehler: Benutzer oder Passwort falsch."));
    // The bare program name is the caption of the logged-out state; a login appends the hotspot.
    EXPECT_EQ(Window->lbCaptionMain->text(), QStringLiteral("Zelvo"));
    EXPECT_FALSE(Window->btnMenu->isEnabled());
    EXPECT_TRUE(GetVar(QStringLiteral("app.user")).isEmpty());
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_TRUE(Lock()->isVisible());
    // The password is offered for correction.
    EXPECT_TRUE(WaitFor([this] { return Frame()->edPassword->selectedText() == QStringLiteral("wrong"); }));

    const int connects = GetPlatformNameRequests();
    // The pointer is kept to show that the second attempt works on the same client object, not on
    // an equal new one.
    const TRestClient* connection = AppRestClient;
    const int sessions = Server->Inspect(QStringLiteral("sessions")).size();

    LoginWith(KDemoUser, KDemoPassword);

    // The count still includes the first attempt's error, so 1 means that the second attempt
    // showed nothing.
    EXPECT_EQ(Dialogs->Shown().size(), 1);
    EXPECT_EQ(Window->lbCaptionMain->text(), QStringLiteral("Zelvo - ") + KDemoHotspot);
    EXPECT_TRUE(Window->btnMenu->isEnabled());
    EXPECT_EQ(AppRestClient, connection);
    EXPECT_EQ(GetPlatformNameRequests(), connects);
    // The failed attempt's session was given up; the new one carries the new entries.
    const QJsonArray after = Server->Inspect(QStringLiteral("sessions"));
    // Exactly one session is added here, while a login after a log-off adds two.
    ASSERT_EQ(after.size(), sessions + 1);
    EXPECT_EQ(after.last().toObject().value(QLatin1String("kind")).toString(), QStringLiteral("app"));
    // Only the start is compared, so the server's entry may carry more after the user name.
    EXPECT_TRUE(after.last().toObject().value(QLatin1String("user")).toString().startsWith(KDemoUser));
}

TEST_F(LoginFlow, UnreachableServerShowsTheDiagnosticTextAndEndsTheProgram)
{
    StartVisibleLogin();
    // Nothing listens on port 1 of the loopback address.
    SetIni(QStringLiteral("app.rest.port"), 1);

    // The port was changed after StartVisibleLogin had pointed the program at the reference
    // server, so this first connection attempt is the one that fails.
    LoginWith(KDemoUser, KDemoPassword);

    ASSERT_EQ(Dialogs->Shown().size(), 1) << "one dialog, nothing after it";
    const QString text = Dialogs->Shown()[0].Text;
    EXPECT_EQ(Dialogs->Shown()[0].Kind, TDialogKind::Error);
    // The text is checked in three parts: the connection data at the start, the error in the
    // middle and the closing sentence. The proxy values and the wording of the error are left open
    // because they depend on the machine.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Protocol: http\r\nHost: 127.0.0.1\r\nPort: 1\r\n\r\nProxyHost: ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n\r\nFehler: "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\nDas Programm wird beendet."))) << text.toStdString();
    EXPECT_TRUE(IsTerminating());
    EXPECT_FALSE(Window->btnMenu->isEnabled());
    EXPECT_EQ(Window->lbCaptionMain->text(), QStringLiteral("Zelvo"));
}

TEST_F(LoginFlow, AutomaticLoginKeyIsUsedOnlyWhenFreshAndComplete)
{
    // AgeSec is how far the key's time lies in the past, and an empty Dialog means that no message
    // may appear. A stale key leads quietly to the visible login; a fresh one without a user leads
    // there too, but with an error dialog.
    struct Case
    {
        const char* Name;
        int AgeSec;
        QString User;
        bool Silent;
        QString Dialog;
    };
    const Case cases[] = {
        {"fresh", 0, KDemoUser, true, {}},
        {"11 s old", 11, KDemoUser, false, {}},
        {"fresh without user",
         0,
         {},
         false,
         QStringLiteral("Bei der automatischen Anmeldung ist ein Fehler aufgetreten.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StartUnits();
        // The key has to be stored before ShowWindow, because the first activation is what uses
        // it.
        SeedSettings([&] {
            PointAtServer(Server->Port());
            // The key is time, user and password hash joined by "|" and then encoded. With AgeSec
            // 11 the time is eleven seconds before now; in the last case the middle part is empty,
            // so two separators follow each other.
            const QString stamp = MyDateTimeToStr(QDateTime::currentDateTime().addSecs(-c.AgeSec));
            SetIni(QStringLiteral("app.update.download.key"),
                   MyEncode(stamp + u'|' + c.User + u'|' + MD5(KDemoPassword)));
        });
        // A new recorder for each pass keeps the dialogs of one case out of the next one's
        // comparison.
        Dialogs.reset();
        Dialogs = std::make_unique<TDialogRecorder>();

        ShowWindow();

        EXPECT_EQ(Frame()->IsSilent, c.Silent);
        // Nothing is awaited in this branch: a silent login is complete when ShowWindow returns,
        // and the frame never comes into view.
        if (c.Silent) {
            EXPECT_FALSE(Frame()->isVisible());
            EXPECT_FALSE(Lock()->isVisible());
            EXPECT_EQ(Window->lbCaptionMain->text(), QStringLiteral("Zelvo - ") + KDemoHotspot);
            EXPECT_TRUE(Window->btnMenu->isEnabled());
        } else {
            EXPECT_TRUE(Frame()->isVisible());
            EXPECT_EQ(Window->lbCaptionMain->text(), QStringLiteral("Zelvo"));
            EXPECT_TRUE(AppRestClient == nullptr) << "no connection before the operator logs in";
        }
        EXPECT_EQ(Dialogs->Texts(), c.Dialog.isEmpty() ? QStringList() : QStringList{c.Dialog});
        // Used or not, the key serves no second login: it is gone from the database.
        EXPECT_TRUE(StoredSetting(DatabaseFile(), QStringLiteral("app.update.download.key"))
                        .value_or(QString())
                        .isEmpty());
        // Each case is a run of its own; ending it here lets the next pass start the units again.
        EndRun();
    }
}

TEST_F(LoginFlow, RememberedLoginKeepsSecretsEncodedAndOffersThePasswordNextTime)
{
    const QString proxySecret = QStringLiteral("Proxy-Geheimnis-42");
    StartVisibleLogin();
    SetIni(QStringLiteral("proxy.username"), QStringLiteral("counter"));
    // The proxy password is stored encoded, as the program expects it, so the search below must
    // not find it in clear text.
    SetIni(QStringLiteral("proxy.password"), MyEncode(proxySecret));
    Frame()->Switch2->setChecked(true);

    LoginWith(KDemoUser, KDemoPassword);
    ASSERT_TRUE(Window->btnMenu->isEnabled()) << Dialogs->Texts().join(u'\n').toStdString();
    // The run ends before the file is read, so that everything it stores on the way out is
    // included in the search.
    EndRun();

    QFile file(DatabaseFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes of the whole file are searched, not one setting, so a secret that leaked into
    // the log table would be found as well.
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(KDemoPassword.toUtf8()));
    EXPECT_FALSE(bytes.contains(proxySecret.toUtf8()));

    // The next start offers both remembered entries.
    StartUnits();
    ShowWindow();
    // The test never touches Switch1, so the user name is remembered with that switch as it
    // starts.
    EXPECT_EQ(Frame()->edUser->text(), KDemoUser);
    EXPECT_EQ(Frame()->edPassword->text(), KDemoPassword);
    EXPECT_TRUE(Frame()->Switch2->isChecked());
}

TEST_F(LoginFlow, HiddenSwitchesStillDecideWhatIsRemembered)
{
    StartUnits();
    // Both switches are hidden and the one for the user is off, while a name from an earlier login
    // is still stored. This shows that the stored state counts even when the operator can't see
    // it.
    SeedSettings([] {
        PointAtServer(Server->Port());
        SetIni(QStringLiteral("app.login.saveuser.visible"), false);
        SetIni(QStringLiteral("app.login.savepassword.visible"), false);
        SetIni(QStringLiteral("app.login.saveuser.checked"), false);
        SetIni(QStringLiteral("app.login.user"), QStringLiteral("earlier@zelvo.example"));
    });
    ShowWindow();
    ASSERT_TRUE(WaitFor([this] { return Frame()->y() == 0; }));
    for (QWidget* w :
         QList<QWidget*>{Frame()->Switch1, Frame()->Switch2, Frame()->lbSaveUser, Frame()->lbSavePassword})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_TRUE(Frame()->edUser->text().isEmpty()) << "nothing pre-filled through a hidden switch";

    LoginWith(KDemoUser, KDemoPassword);
    ASSERT_TRUE(Window->btnMenu->isEnabled());
    // The default "?" tells a setting stored as empty from a missing one: the missing one would
    // return "?" and fail here.
    EXPECT_TRUE(GetIni(QStringLiteral("app.login.user"), QStringLiteral("?")).isEmpty());
    // The value false, stored above, reads back as the text "0".
    EXPECT_EQ(GetIni(QStringLiteral("app.login.saveuser.checked"), QString()), QStringLiteral("0"));
}

TEST_F(LoginFlow, UserNameThatASettingCannotHoldIsRefusedBeforeAnyServerCall)
{
    StartVisibleLogin();
    Frame()->Switch1->setChecked(true);
    const int requests = GetPlatformNameRequests();
    const QStringList refused{QStringLiteral("demo|admin@zelvo.example"),
                              QStringLiteral("demo@zelvo.example\n")};
    for (const QString& user : refused)
        LoginWith(user, KDemoPassword);
    const QString text =
        QStringLiteral("Der Benutzername darf weder das Zeichen \"|\" noch einen Zeilenumbruch enthalten.");
    // The expected list repeats the text once for each refused name, so two names must give
    // exactly two dialogs.
    ASSERT_EQ(Dialogs->Texts(), QStringList(refused.size(), text));
    EXPECT_EQ(Dialogs->Shown()[0].Kind, TDialogKind::Error);
    EXPECT_EQ(GetPlatformNameRequests(), requests);
    EXPECT_TRUE(GetVar(QStringLiteral("app.user")).isEmpty());
    EXPECT_FALSE(Window->btnMenu->isEnabled());

    // A refusal leaves the login usable: the next valid name goes through and is remembered, since
    // Switch1 is still on.
    LoginWith(KDemoUser, KDemoPassword);
    EXPECT_TRUE(Window->btnMenu->isEnabled()) << Dialogs->Texts().join(u'\n').toStdString();
    EXPECT_EQ(GetIni(QStringLiteral("app.login.user"), QString()), KDemoUser);
}

TEST_F(LoginFlow, LogOffHandsTheCounterOnAndTheNextLoginOpensNewSessions)
{
    StartVisibleLogin();
    // This operator has the password remembered; an update left its hand-over key behind.
    Frame()->Switch1->setChecked(true);
    // This switch makes the login store the password, without which the checks after the log-off
    // would pass for nothing.
    Frame()->Switch2->setChecked(true);
    LoginWith(KDemoUser, KDemoPassword);
    ASSERT_TRUE(WaitFor([this] { return Window->btnMenu->isEnabled(); }));
    SetIni(QStringLiteral("app.update.download.key"), MyEncode(MyDateTimeToStr(QDateTime::currentDateTime()) +
                                                               u'|' + KDemoUser + u'|' + MD5(KDemoPassword)));
    // The settings are written to the database now, so that the log-off has something to remove
    // there; the assertion that follows confirms it for the password.
    Dm->SaveData(true);
    ASSERT_FALSE(
        StoredSetting(DatabaseFile(), QStringLiteral("app.login.password")).value_or(QString()).isEmpty());
    // The frame has to be gone first, or its return after the shift report couldn't be told from
    // never having left.
    ASSERT_TRUE(WaitFor([this] { return !Frame()->isVisible(); }));
    const QString appSession = GetVar(QStringLiteral("app.rest.session"));
    const QString sysSession = GetVar(QStringLiteral("sys.rest.session"));
    ASSERT_FALSE(appSession.isEmpty());
    ASSERT_FALSE(sysSession.isEmpty());
    const qsizetype sessionsBefore = Server->Inspect(QStringLiteral("sessions")).size();
    EXPECT_TRUE(LogOffMenuEntry(*Window)->isEnabled());

    // The menu is opened on purpose, so that finding it closed later is the work of the log-off.
    Window->MultiView1->showMaster();
    LogOffMenuEntry(*Window)->click();

    // Two sessions are released, the application's and the system's, whose ids were noted above.
    EXPECT_EQ(Server->CountRequests(QStringLiteral("/ReleaseSession/")), 2);
    for (const char* name : {"app.user", "app.password", "HotspotId", "HotspotName", "SubUserLogindataId",
                             "app.rest.session", "sys.rest.session"})
        EXPECT_TRUE(GetVar(QLatin1String(name)).isEmpty()) << name;
    EXPECT_FALSE(Window->btnMenu->isEnabled());
    EXPECT_FALSE(LogOffMenuEntry(*Window)->isEnabled());
    EXPECT_FALSE(Window->MultiView1->isShowed());
    EXPECT_EQ(Window->lbCaptionMain->text(), QStringLiteral("Zelvo"));
    // Neither the password nor a way to log in as this operator stays for the next one.
    for (const char* key : {"app.login.password", "app.update.download.key", "app.update.download.keystr"}) {
        // The setting in memory and the one in the database file are checked separately: emptying
        // only the first would leave the password on disk until the next save.
        EXPECT_TRUE(GetIni(QLatin1String(key), QString()).isEmpty()) << key;
        EXPECT_TRUE(StoredSetting(DatabaseFile(), QLatin1String(key)).value_or(QString()).isEmpty()) << key;
    }

    // The shift report comes first; its "Fertig" alone leads on.
    ASSERT_TRUE(WaitFor([this] { return Window->tcMain->activeTab() == Window->tiShift; }));
    EXPECT_FALSE(Window->btnBack->isVisible());
    // Escape is tried as another way back while the back button is hidden; it must not lead past
    // the shift report.
    QTest::keyClick(Window.get(), Qt::Key_Escape);
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiShift);
    Window->fraShift->btnShiftDone->click();
    // The lock is back as soon as the button is pressed, while the frame needs time to slide in.
    EXPECT_TRUE(Lock()->isVisible());
    ASSERT_TRUE(WaitFor([this] { return Frame()->isVisible() && Frame()->y() == 0; }));
    EXPECT_FALSE(Frame()->Image9->pixmap().isNull()) << "the word mark, let go while out of view, is back";
    EXPECT_EQ(Window->tcMain->activeTab(), Window->tiTicketMenu);
    EXPECT_EQ(Frame()->edUser->text(), KDemoUser) << "the remembered user stays";
    EXPECT_TRUE(Frame()->edPassword->text().isEmpty());

    // The next operator logs in with Enter, as the first one did.
    LoginWith(KDemoUser, KDemoPassword);
    ASSERT_TRUE(WaitFor([this] { return Window->btnMenu->isEnabled(); }))
        << Dialogs->Texts().join(u'\n').toStdString();
    EXPECT_EQ(Window->lbCaptionMain->text(), QStringLiteral("Zelvo - ") + KDemoHotspot);
    EXPECT_TRUE(LogOffMenuEntry(*Window)->isEnabled());
    EXPECT_FALSE(GetVar(QStringLiteral("app.rest.session")).isEmpty());
    // A session id that is merely filled could still be the released one, so it is compared with
    // the id from before the log-off. The same holds for the system session below.
    EXPECT_NE(GetVar(QStringLiteral("app.rest.session")), appSession);
    EXPECT_FALSE(GetVar(QStringLiteral("sys.rest.session")).isEmpty());
    EXPECT_NE(GetVar(QStringLiteral("sys.rest.session")), sysSession);
    // The server's list keeps released sessions, so the total grows by the two new ones and
    // doesn't fall back in between.
    EXPECT_EQ(Server->Inspect(QStringLiteral("sessions")).size(), sessionsBefore + 2);
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
}

TEST_F(LoginFlow, AutomaticLoginTakesAKeyOfTenWholeSecondsAndNotOfEleven)
{
    StartVisibleLogin();
    // The refused age comes first because the accepted one logs in, which the caption check after
    // the loop relies on.
    const struct
    {
        int AgeSec;
        bool Silent;
    } cases[] = {{11, false}, {10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.AgeSec);
        // The key holds whole seconds: written early in a second, it is read in the same one.
        ASSERT_TRUE(WaitFor([] { return QTime::currentTime().msec() < 300; }, 1500));
        // The limit is counted in whole seconds. Written at 12:00:00.2 with age 10, the key says
        // 11:59:50, and read at 12:00:00.5 it is 10 seconds old and accepted. Read just after
        // 12:00:01 it would be 11 and refused, which is why the start of a second is awaited.
        SetIni(QStringLiteral("app.update.download.key"),
               MyEncode(MyDateTimeToStr(QDateTime::currentDateTime().addSecs(-c.AgeSec)) + u'|' + KDemoUser +
                        u'|' + MD5(KDemoPassword)));
        // Init reads the key anew on each call, so both ages are tried in one run without another
        // start.
        Frame()->Init();
        EXPECT_EQ(Frame()->IsSilent, c.Silent);
    }
    EXPECT_EQ(Window->lbCaptionMain->text(), QStringLiteral("Zelvo - ") + KDemoHotspot);
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
}

TEST_F(LoginFlow, VersionReportSendsDatabaseVersionTimeAndSerialToTheSystemServer)
{
    StartVisibleLogin();
    LoginWith(KDemoUser, KDemoPassword);
    ASSERT_TRUE(Window->btnMenu->isEnabled()) << Dialogs->Texts().join(u'\n').toStdString();
    const QString id = QStringLiteral("A4E566C2-F1B6-2751-795A-B21A7B54BC3B");
    // Both counts are taken after the login, so that whatever it sent isn't mistaken for this
    // report.
    const int requests = Server->CountRequests(id);
    const int reports = Server->Inspect(QStringLiteral("versions")).size();

    // The message is handled before the call returns, so the checks below don't wait.
    SendMessage(QStringLiteral("UpdateVersion"));

    EXPECT_EQ(Server->CountRequests(id), requests + 1);
    const QJsonArray versions = Server->Inspect(QStringLiteral("versions"));
    ASSERT_EQ(versions.size(), reports + 1);
    const QJsonObject report = versions.last().toObject();
    const QString serial = GetIni(QStringLiteral("app.serial.uid"), QString());
    const QString time = report.value(QLatin1String("time")).toString();
    const QString version = Dm->GetDatabaseVersionStr();
    EXPECT_EQ(report.value(QLatin1String("version")).toString(), version);
    EXPECT_EQ(report.value(QLatin1String("serial")).toString(), serial);
    // The record joins the three values with two different separators, a semicolon after the
    // version and a bar before the serial.
    EXPECT_EQ(report.value(QLatin1String("record")).toString(), version + u';' + time + u'|' + serial);
    // Parsing the time and formatting it again must give the same text, which shows that it is
    // complete and in the program's own format.
    EXPECT_EQ(time, MyDateTimeToStr(MyStrToDateTime(time))) << time.toStdString();
    // The minute leaves room for a slow machine and still rules out a fixed or old time.
    EXPECT_LE(SecondsSince(MyStrToDateTime(time)), 60) << time.toStdString();
    EXPECT_FALSE(stLog->GetText().contains(QStringLiteral("Message UpdateVersion:")));
}
