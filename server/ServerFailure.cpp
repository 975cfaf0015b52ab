/*
 * Sorts exceptions from remote calls into three kinds of failure and words them for the operator.
 * Both overloads of ServerFailureOf end in the same classification, and ServerFailureMessage puts
 * the matching headline above the technical detail.
 */
#include "ServerFailure.h"

#include "DSRestConnection.h"

namespace zelvo {

TServerFailure ServerFailureOf(const std::exception& AError)
{
    // An already classified failure keeps its kind; without this check it would fall through to
    // NoConnection.
    if (const auto* failed = dynamic_cast<const EServerCallFailed*>(&AError))
        return failed->Failure();
    if (const auto* rest = dynamic_cast<const EDSRestError*>(&AError)) {
        switch (rest->Kind()) {
        case EDSRestError::NoReply:
            return TServerFailure::NoConnection;
        case EDSRestError::TimedOut:
            return TServerFailure::TimedOut;
        // A 403, for example, arrives as Status: the server was reached, so this is no connection
        // problem.
        case EDSRestError::Status:
        case EDSRestError::BadReply:
            return TServerFailure::Refused;
        }
    }
    return TServerFailure::NoConnection;
}

TServerFailure ServerFailureOf(const std::exception_ptr& AError)
{
    try {
        // Rethrowing a null pointer is not allowed, so null skips to NoConnection, as do
        // exceptions not derived from std::exception.
        if (AError)
            std::rethrow_exception(AError);
    } catch (const std::exception& e) {
        return ServerFailureOf(e);
    } catch (...) {
    }
    return TServerFailure::NoConnection;
}

QString ServerFailureHeadline(TServerFailure AFailure)
{
    switch (AFailure) {
    case TServerFailure::Refused:
        return QStringLiteral("Der Server hat die Anfrage abgelehnt. Bitte neu anmelden.");
    case TServerFailure::TimedOut:
        return QStringLiteral("Zeitüberschreitung beim Server.");
    case TServerFailure::NoConnection:
        break;
    }
    return QStringLiteral("Keine Verbindung zum Server.");
}

QString ServerFailureMessage(TServerFailure AFailure, const QString& ADetail)
{
    return ServerFailureHeadline(AFailure) + QStringLiteral("\r\n") + ADetail;
}

} // namespace zelvo
