// Reading the reply of a remote call without a server: bodies no server sends on purpose.

#include "DSRestConnection.h"
#include "HttpClient.h"

#include <gtest/gtest.h>

using namespace zelvo;

namespace {

HttpResponse Reply(int AStatus, const char* AStatusLine, const QByteArray& ABody)
{
    HttpResponse response;
    response.statusCode = AStatus;
    response.statusLine = QString::fromLatin1(AStatusLine);
    response.body = ABody;
    return response;
}

QString Failure(const HttpResponse& AResponse)
{
    QString session = QStringLiteral("s");
    try {
        TDSRestConnection::ReadReply(AResponse, session);
    } catch (const EDSRestError& e) {
        return e.message();
    }
    return QStringLiteral("<read>");
}

// A million nested arrays once ended the program with a stack overflow while the body was read.
TEST(DSRestReply, DeeplyNestedBodiesAreRefusedWithoutRecursion)
{
    const QByteArray open(1000000, '[');
    const QByteArray close(1000000, ']');
    EXPECT_EQ(Failure(Reply(200, "HTTP/1.1 200 OK", "{\"result\":" + open)),
              "The server's reply is not a result envelope");
    EXPECT_EQ(Failure(Reply(500, "HTTP/1.1 500 Internal Server Error", "{\"error\":" + open + close + "}")),
              "HTTP/1.1 500 Internal Server Error");
    EXPECT_EQ(
        Failure(Reply(500, "HTTP/1.1 500 Internal Server Error", R"({"error":{"code":5,"at":[1.50]}})")),
        "HTTP/1.1 500 Internal Server Error:\r\n{\"code\":5,\"at\":[1.50]}");
}

} // namespace
