#include "ServerCalls.h"

#include "ClientModuleUnit1.h"
#include "Exceptions.h"
#include "OrvelErrors.h"
#include "OrvelFMXControls.h"
#include "OrvelFMXUtils.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "ServerFailure.h"

#include <QScopeGuard>
#include <QWidget>
#include <optional>

namespace zelvo {

namespace {

// Ends one count of the busy indicator when it goes, or earlier with End.
class TProgressScope
{
public:
    explicit TProgressScope(QPointer<QWidget> AIndicator) : FIndicator(std::move(AIndicator)) {}
    ~TProgressScope() { End(); }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;
    void End()
    {
        if (FDone)
            return;
        FDone = true;
        if (FIndicator)
            EndProgress(FIndicator);
    }

private:
    QPointer<QWidget> FIndicator;
    bool FDone = false;
};

// One generic call on the application server. A failed call, and a reply that is an error text,
// raise: the caller tells the operator once.
QString CallApplicationServer(const QString& AId, const QString& AParams)
{
    TRestClient* client = AppRestClient;
    if (!client)
        throw Exception(QStringLiteral("GetMethod:No connection to the application server."));
    // A purchase or a cancel sent twice sells or cancels twice: it goes once, or fails.
    const HttpResend resend =
        SameText(AId, KIdPurchase) || SameText(AId, KIdCancel) ? HttpResend::Never : HttpResend::Allowed;
    const QString reply = client->ServerMethods1Client()->GetMethodOrFail(AId, AParams, {}, resend);
    if (IsResultError(reply)) {
        LogE(QStringLiteral("GetMethod:") + AId + QStringLiteral(":") + reply);
        throw EServerCallFailed(TServerFailure::Refused, reply);
    }
    return reply;
}

// The operator's text of a failed call; failures the server client has not logged yet are logged.
QString FailureText(const std::exception_ptr& AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const EServerCallFailed& e) {
        return e.message();
    } catch (const std::exception& e) {
        const QString message = ExceptionMessage(e);
        LogE(QStringLiteral("GetMethod:") + message);
        return ServerFailureMessage(ServerFailureOf(e), message);
    } catch (...) {
        const QString message = ExceptionMessage(std::current_exception());
        LogE(QStringLiteral("GetMethod:") + message);
        return ServerFailureMessage(TServerFailure::NoConnection, message);
    }
}

} // namespace

TServerCalls::TServerCalls(QWidget* ABusy, QObject* AParent) : QObject(AParent), FBusy(ABusy) {}

void TServerCalls::GetMethod(const QString& AId, const QString& AParams, QObject* AContext, TReply AReply,
                             TFailed AFailed)
{
    // The indicator is counted here, so that it stops before a failure is shown and not only after
    // the operator closed its dialog. The window may go while the call runs; its reply is then
    // dropped.
    QPointer<TServerCalls> calls(this);
    QPointer<QObject> context(AContext);
    QPointer<QWidget> indicator(FBusy);
    ++FRunningRequests[AId.toLower()];
    BeginProgress(FBusy);
    TaskExecSync(
        [calls, context, indicator, AId, AParams, AReply = std::move(AReply), AFailed = std::move(AFailed)] {
            QString reply;
            std::optional<QString> failure;
            try {
                reply = CallApplicationServer(AId, AParams);
            } catch (...) {
                failure = FailureText(std::current_exception());
            }
            // The request ends on the user-interface thread, whether its reply was handled or
            // anything failed on the way.
            Synchronize([&] {
                TProgressScope busy(indicator);
                if (!calls || calls->FDropReplies)
                    return;
                const auto ended = qScopeGuard([&] { calls->EndRequest(AId); });
                if (!context)
                    return;
                if (!failure) {
                    AReply(reply);
                    return;
                }
                busy.End();
                if (AFailed)
                    AFailed(*failure);
                else
                    Error(*failure);
            });
        });
}

bool TServerCalls::IgnoredWhileRunning(const QString& AId, const QString& APress)
{
    const QString key = AId.toLower();
    if (FRunningRequests.value(key) == 0)
        return false;
    if (!FIgnoredPressLogged.contains(key)) {
        FIgnoredPressLogged.insert(key);
        LogI(APress + QStringLiteral(":Ignored while the request before still runs."));
    }
    return true;
}

bool TServerCalls::SaleRunning() const
{
    return FRunningRequests.value(KIdPurchase.toLower()) > 0 ||
           FRunningRequests.value(KIdCancel.toLower()) > 0;
}

void TServerCalls::EndRequest(const QString& AId)
{
    const QString key = AId.toLower();
    if (--FRunningRequests[key] > 0)
        return;
    FRunningRequests.remove(key);
    FIgnoredPressLogged.remove(key);
    emit Ended(AId);
}

} // namespace zelvo
