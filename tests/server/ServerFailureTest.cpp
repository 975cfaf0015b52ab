// What the operator is told first when a server call fails.

#include "ServerFailure.h"

#include "DSRestConnection.h"
#include "HttpClient.h"

#include <gtest/gtest.h>

using namespace zelvo;

// Feeds exceptions of several origins to ServerFailureOf as exception_ptr values and compares the
// text that ServerFailureHeadline makes of the result. The second test builds an EServerCallFailed
// directly and checks how its message joins that same headline with the technical text.
TEST(ServerFailure, EachFailureOfARemoteCallIsToldInTheOperatorsWords)
{
    // The eight causes below share these three headlines. Statuses 500 and 403 and a reply without
    // an envelope all count as refused, while a plain Exception or a foreign std::runtime_error
    // falls back to no connection.
    const QString none = QStringLiteral("Keine Verbindung zum Server.");
    const QString refused = QStringLiteral("Der Server hat die Anfrage abgelehnt. Bitte neu anmelden.");
    const QString late = QStringLiteral("Zeitüberschreitung beim Server.");
    const struct
    {
        const char* What;
        std::exception_ptr Error;
        QString Headline;
    } cases[] = {
        {"connection refused", std::make_exception_ptr(EDSRestError(QStringLiteral("Couldn't connect"))),
         none},
        {"silent server", std::make_exception_ptr(EDSRestError(QStringLiteral("t"), EDSRestError::TimedOut)),
         late},
        {"status 500", std::make_exception_ptr(EDSRestError(QStringLiteral("HTTP/1.1 500"), 500)), refused},
        {"expired session", std::make_exception_ptr(EDSRestError(QStringLiteral("HTTP/1.1 403"), 403)),
         refused},
        {"no result envelope",
         std::make_exception_ptr(EDSRestError(QStringLiteral("x"), EDSRestError::BadReply)), refused},
        {"told before",
         std::make_exception_ptr(EServerCallFailed(TServerFailure::TimedOut, QStringLiteral("x"))), late},
        {"no connection object", std::make_exception_ptr(Exception(QStringLiteral("GetMethod:none"))), none},
        {"not ours", std::make_exception_ptr(std::runtime_error("bad_alloc")), none},
    };
    for (const auto& c : cases) {
        // Names the row in a failure report, since the expectation sits on one line for the whole
        // table.
        SCOPED_TRACE(c.What);
        EXPECT_EQ(ServerFailureHeadline(ServerFailureOf(c.Error)), c.Headline);
    }
}

TEST(ServerFailure, TheMessageLeadsWithTheHeadlineAndKeepsTheTechnicalText)
{
    const EServerCallFailed failed(TServerFailure::NoConnection,
                                   QStringLiteral("ExecuteCommand:Command=TServerMethods1.GetMethod;x"));
    // Headline first, then CRLF, then the technical text unchanged.
    EXPECT_EQ(
        failed.message(),
        QStringLiteral("Keine Verbindung zum Server.\r\nExecuteCommand:Command=TServerMethods1.GetMethod;x"));
    EXPECT_FALSE(failed.ProtocolSessionRenewed());
}
