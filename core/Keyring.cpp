#include "Keyring.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace zelvo {

namespace {

const QString KService = QStringLiteral("Zelvo");

QString ErrorName(QKeychain::Error AError)
{
    switch (AError) {
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("access denied by the user");
    case QKeychain::AccessDenied:
        return QStringLiteral("access denied");
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("no keyring service");
    case QKeychain::NotImplemented:
        return QStringLiteral("not implemented on this system");
    case QKeychain::CouldNotDeleteEntry:
        return QStringLiteral("entry not deleted");
    default:
        return QStringLiteral("keyring error");
    }
}

// Starts AJob and waits for its end.
template <class TJob> TKeyringAnswer Run(TJob* AJob)
{
    // The job frees itself when it ends, also after the wait here gave up on it.
    AJob->setAutoDelete(true);
    // Never the library's own fallback, a plain-text settings file: the caller keeps the encoded form.
    AJob->setInsecureFallback(false);
    TKeyringAnswer answer;
    answer.Why = QStringLiteral("no answer within %1 ms").arg(KeyringTimeoutMs);
    QEventLoop loop;
    QObject::connect(AJob, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* AFinished) {
        switch (AFinished->error()) {
        case QKeychain::NoError:
            answer.Result = TKeyringResult::Ok;
            if constexpr (std::is_same_v<TJob, QKeychain::ReadPasswordJob>)
                answer.Value = AJob->textData();
            answer.Why.clear();
            break;
        case QKeychain::EntryNotFound:
            answer.Result = TKeyringResult::NotFound;
            answer.Why.clear();
            break;
        default:
            answer.Result = TKeyringResult::Unavailable;
            // The library's own words come in the system's language; the log's start is English.
            answer.Why = ErrorName(AFinished->error()) + QStringLiteral(": ") + AFinished->errorString();
            break;
        }
        loop.quit();
    });
    QTimer::singleShot(KeyringTimeoutMs, &loop, &QEventLoop::quit);
    AJob->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answer;
}

} // namespace

TKeyringAnswer KeyringRead(const QString& AKey)
{
    auto* job = new QKeychain::ReadPasswordJob(KService);
    job->setKey(AKey);
    return Run(job);
}

TKeyringAnswer KeyringWrite(const QString& AKey, const QString& AValue)
{
    auto* job = new QKeychain::WritePasswordJob(KService);
    job->setKey(AKey);
    job->setTextData(AValue);
    return Run(job);
}

TKeyringAnswer KeyringRemove(const QString& AKey)
{
    auto* job = new QKeychain::DeletePasswordJob(KService);
    job->setKey(AKey);
    return Run(job);
}

} // namespace zelvo
