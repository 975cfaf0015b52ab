// The main window's half of the login: the first connection to both servers,
// the login request and what a good login unlocks.

#include "ClientModuleUnit1.h"
#include "LoginU.h"
#include "OrvelClasses.h"
#include "OrvelErrors.h"
#include "OrvelFMXUtils.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"
#include "TAniIndicator.h"
#include "TClickLabel.h"
#include "UpdateU.h"

#include <QToolButton>

namespace zelvo {

namespace {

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
    try {
        reply = FutureExec([] {
            return AppRestClient->GetServerMethods1Client()->GetMethod(
                KLoginId, GetVar(QStringLiteral("app.user")) + QLatin1Char('|') +
                              GetVar(QStringLiteral("app.password")));
        });
    } catch (...) {
        reply = QStringLiteral("Fehler-Login: ") + ExceptionMessage(std::current_exception());
    }

    QString values;
    if (!reply.isEmpty() && !IsResultError(reply)) {
        try {
            values = JsonToDelimitedString(reply);
        } catch (...) {
            // A reply that is no login record fails like a refused login.
            reply = QStringLiteral("Fehler-Login: ") + ExceptionMessage(std::current_exception());
        }
    }
    if (reply.isEmpty() || IsResultError(reply)) {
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

    btnMenu->setEnabled(true);
    lbCaptionMain->setText(lbCaptionMain->text() + QStringLiteral(" - ") +
                           GetVar(QStringLiteral("HotspotName")));

    busy.End();
    StartUpdateCheck();
    return QStringLiteral("ok");
}

void TfrmMain::ConnectSysMessages()
{
    SysRemoteLog = [](const QString& AType, const QString& AText) {
        if (SysRestClient)
            SysRestClient->GetServerMethods1Client()->Log(AType, AText);
    };
    SysGetMethod = [](const QString& AId, const QString& AParams) {
        return SysRestClient ? SysRestClient->GetServerMethods1Client()->GetMethod(AId, AParams) : QString();
    };
}

// The offers came with the system session reply; a newer build slides the
// update frame over the main area.
void TfrmMain::StartUpdateCheck()
{
    TfraUpdate::Check(loMain);
}

} // namespace zelvo
