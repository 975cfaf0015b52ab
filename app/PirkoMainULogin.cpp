// The main window's half of the login: the first connection to both servers,
// the login request and what a good login unlocks.

#include "ClientModuleUnit1.h"
#include "LoginU.h"
#include "OrvelClasses.h"
#include "OrvelErrors.h"
#include "OrvelFMXControls.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"
#include "ServerFailure.h"
#include "ShiftPage.h"
#include "TAniIndicator.h"
#include "TClickLabel.h"
#include "TListBox.h"
#include "TMultiView.h"
#include "TicketPage.h"
#include "UpdateU.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace zelvo {

namespace {

// The menu entries with this property set work only while an operator is logged in.
const char* const KNeedsLogin = "needsLogin";

// The application server's login operation.
const QString KLoginId = QStringLiteral("661e0559-a653-478e-a2cd-3174a4479e04");

// Keeps the busy indicator turning for as long as it lives.
class TBusy
{
public:
    explicit TBusy(QWidget* AIndicator) : FIndicator(AIndicator) { BeginProgress(FIndicator); }
    ~TBusy() { End(); }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;
    void End()
    {
        if (FIndicator)
            EndProgress(FIndicator);
        FIndicator = nullptr;
    }

private:
    QWidget* FIndicator;
};

} // namespace

QString TfrmMain::Login(TfraLogin* ALoginFrame)
{
    Q_UNUSED(ALoginFrame)
    TBusy busy(AniInd);

    if (!AppRestClient) {
        const QString connected = FutureExec([] { return ConnectRestClients(); });
        if (!IsResultOk(connected)) {
            Error(connected + QStringLiteral("\r\n\r\n") + QStringLiteral("Das Programm wird beendet."),
                  [] { Terminate(); });
            return {};
        }
        labInfo->setText(QStringLiteral("REST-Host: ") + AppRestClient->DSRestConnection1->Host());
        ConnectSysMessages();
    }

    QString reply;
    // A failed request is told once, by the frame, after the busy indicator has stopped.
    bool failed = false;
    try {
        reply = FutureExec([] {
            return AppRestClient->GetServerMethods1Client()->GetMethodOrFail(
                KLoginId, GetVar(QStringLiteral("app.user")) + QLatin1Char('|') +
                              GetVar(QStringLiteral("app.password")));
        });
    } catch (const EServerCallFailed& e) {
        reply = e.message();
        failed = true;
    } catch (...) {
        reply = QStringLiteral("Fehler-Login: ") + ExceptionMessage(std::current_exception());
    }

    QString values;
    if (!failed && !reply.isEmpty() && !IsResultError(reply)) {
        try {
            values = JsonToDelimitedString(reply);
        } catch (...) {
            // A reply that is no login record fails like a refused login.
            reply = QStringLiteral("Fehler-Login: ") + ExceptionMessage(std::current_exception());
        }
    }
    if (failed || reply.isEmpty() || IsResultError(reply)) {
        for (const char* name : {"app.user", "app.password", "HotspotId", "SubUserLogindataId"})
            ClearVar(QLatin1String(name));
        // The session was opened with the credentials that failed; the next
        // attempt opens a new one with the credentials typed then.
        TServerMethods1Client* methods = AppRestClient->GetServerMethods1Client();
        const QString session = methods->Session();
        if (!session.isEmpty()) {
            try {
                methods->ReleaseSession(session);
            } catch (...) {
                LogE(QStringLiteral("Login:ReleaseSession:") + ExceptionMessage(std::current_exception()));
            }
            methods->SetSession(QString());
        }
        return reply;
    }

    SetVar(QStringLiteral("HotspotId"), ExtractWord(1, values));
    SetVar(QStringLiteral("HotspotName"), ExtractWord(2, values));
    SetVar(QStringLiteral("SubUserLogindataId"), ExtractWord(3, values));

    FCaptionBeforeLogin = lbCaptionMain->text();
    StartShift();
    SetLoginEntriesEnabled(true);
    lbCaptionMain->setText(lbCaptionMain->text() + QStringLiteral(" - ") +
                           GetVar(QStringLiteral("HotspotName")));
    // A log off released the system server's session too; the new login opens a new one, and with
    // it the offers the update check reads.
    if (SysRestClient && SysRestClient != AppRestClient &&
        SysRestClient->GetServerMethods1Client()->Session().isEmpty()) {
        try {
            FutureExec([] {
                SysRestClient->GetServerMethods1Client()->InitSession();
                return QString();
            });
        } catch (...) {
            LogE(QStringLiteral("Login:system session:") + ExceptionMessage(std::current_exception()));
        }
    }

    busy.End();
    // The keyboard goes on at the home page, not in the frame that slides away.
    FocusFirstWithin(tcMain->currentWidget());
    StartUpdateCheck();
    return QStringLiteral("ok");
}

void TfrmMain::SetLoginEntriesEnabled(bool AEnabled)
{
    btnMenu->setEnabled(AEnabled);
    for (int i = 0; i < ListBox1->count(); ++i) {
        QPushButton* entry = ListBox1->item(i);
        if (entry->property(KNeedsLogin).toBool())
            entry->setEnabled(AEnabled);
    }
}

void TfrmMain::ListBoxItem5Click()
{
    MultiView1->hideMaster();
    LogOff();
}

void TfrmMain::LogOff()
{
    LogI(QStringLiteral("LogOff"));
    EndShift();
    const QString hotspot = GetVar(QStringLiteral("HotspotName"));
    {
        TBusy busy(AniInd);
        ReleaseProgramSessions();
    }
    for (const char* name : {"app.user", "app.password", "HotspotId", "HotspotName", "SubUserLogindataId"})
        ClearVar(QLatin1String(name));
    // The next operator at this counter gets neither this one's password nor a way to log in as them.
    TfraLogin::ForgetLogin();
    SetLoginEntriesEnabled(false);
    if (!FCaptionBeforeLogin.isEmpty())
        lbCaptionMain->setText(FCaptionBeforeLogin);
    // Nothing of this operator's work stays in view for the next one.
    fraTickets->ClearCatalogue();
    edTicketCode->clear();
    fraShift->ShowShift(FShift, hotspot);
    SlideTo(tiShift);
}

void TfrmMain::ReleaseProgramSessions()
{
    // Both servers forget this operator's sessions; the next call, the next login's, opens new ones.
    // A server out of reach changes nothing here: the counter is logged off all the same.
    TRestClient* const app = AppRestClient;
    TRestClient* const sys = SysRestClient;
    // In the developer mode one connection plays both servers.
    for (TRestClient* client : {app, sys == app ? nullptr : sys}) {
        if (!client)
            continue;
        TServerMethods1Client* methods = client->GetServerMethods1Client();
        const QString session = methods->Session();
        if (session.isEmpty())
            continue;
        try {
            methods->ReleaseSession(session);
        } catch (...) {
            LogE(QStringLiteral("LogOff:ReleaseSession:") + ExceptionMessage(std::current_exception()));
        }
        methods->SetSession(QString());
    }
}

void TfrmMain::ConnectSysMessages()
{
    SysRemoteLog = [](const QString& AType, const QString& AText) {
        if (SysRestClient)
            SysRestClient->GetServerMethods1Client()->Log(AType, AText);
    };
    SysGetMethod = [](const QString& AId, const QString& AParams) {
        // The version report is safe to repeat.
        return SysRestClient ? SysRestClient->GetServerMethods1Client()->GetMethodRepeating(AId, AParams)
                             : QString();
    };
}

// The offers came with the system session reply; a newer build slides the
// update frame over the main area.
void TfrmMain::StartUpdateCheck()
{
    TfraUpdate::Check(loMain);
}

} // namespace zelvo
