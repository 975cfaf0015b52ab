// Reading the reply of a remote call without a server: bodies no server sends on purpose.

#include "DSRestConnection.h"
#include "HttpClient.h"
#include "OrvelClasses.h"

#include <gtest/gtest.h>
#include <optional>

using namespace zelvo;

namespace {

// Builds a reply without headers; tests that need headers assign them afterwards. The body is
// passed as a QByteArray, which carries its own length, so the cases with a zero byte inside
// arrive whole.
HttpResponse Reply(int AStatus, const char* AStatusLine, const QByteArray& ABody)
{
    HttpResponse response;
    response.statusCode = AStatus;
    response.statusLine = QString::fromLatin1(AStatusLine);
    response.body = ABody;
    return response;
}

// Turns the outcome of ReadReply into one comparable string: the message of an EDSRestError, or
// "<read>" when the reply was accepted, which matches no expected message. Other exception types
// pass through and fail the test. The session is a throw-away, needed because ReadReply takes it
// by reference.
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
    // The first body opens a million arrays and never closes them. The second closes them all, so
    // it is complete JSON and only its depth stands in the way; the message then falls back to the
    // bare status line.
    const QByteArray open(1000000, '[');
    const QByteArray close(1000000, ']');
    EXPECT_EQ(Failure(Reply(200, "HTTP/1.1 200 OK", "{\"result\":" + open)),
              "The server's reply is not a result envelope");
    EXPECT_EQ(Failure(Reply(500, "HTTP/1.1 500 Internal Server Error", "{\"error\":" + open + close + "}")),
              "HTTP/1.1 500 Internal Server Error");
    // A shallow error value is appended after a line break. The 1.50 must keep its last zero, so
    // printing the number again from a double, as 1.5, would fail here.
    EXPECT_EQ(
        Failure(Reply(500, "HTTP/1.1 500 Internal Server Error", R"({"error":{"code":5,"at":[1.50]}})")),
        "HTTP/1.1 500 Internal Server Error:\r\n{\"code\":5,\"at\":[1.50]}");
}

// The result envelope is read without building the document; what it accepts must stay what the
// program's JSON reader accepts, and only the first "result" member's single string or null counts.
TEST(DSRestReply, ReadsTheResultEnvelopeAsTheJsonReaderJudgesIt)
{
    // The root object counts as a level too: KMaxJsonDepth - 1 arrays inside it reach exactly the
    // limit, and one more exceeds it. "result" stands first, so refusing the deep body means
    // reading on after the value is known.
    const auto nested = [](int ALevels) {
        return R"({"result":["x"],"deep":)" + QByteArray(ALevels, '[') + QByteArray(ALevels, ']') + "}";
    };
    const struct
    {
        const char* Name;
        QByteArray Body;
        // An empty optional means the reply must be refused. QString() inside the optional is
        // still a success, the one a JSON null gives.
        std::optional<QString> Result;
    } cases[] = {
        {"text", R"({"result":["abc"]})", QStringLiteral("abc")},
        {"null", R"({"result":[null]})", QString()},
        {"escapes", R"({"result":["a\"b\u00e4\n"]})", QStringLiteral("a\"b\u00e4\n")},
        {"other members around", R"({"a":[1,{"result":2}],"result":["x"],"z":true,"n":-1.5e3})",
         QStringLiteral("x")},
        {"first result counts", R"({"result":["x"],"result":[1,2]})", QStringLiteral("x")},
        {"escaped member name", R"({"r\u0065sult":["x"]})", QStringLiteral("x")},
        {"ends at a zero byte", QByteArray(R"({"result":["x"]})") + '\0' + "rest", QStringLiteral("x")},
        {"empty array", R"({"result":[]})", std::nullopt},
        {"two elements", R"({"result":["x","y"]})", std::nullopt},
        {"number", R"({"result":[1]})", std::nullopt},
        {"boolean", R"({"result":[true]})", std::nullopt},
        {"nested array", R"({"result":[["x"]]})", std::nullopt},
        {"object element", R"({"result":[{"a":"x"}]})", std::nullopt},
        {"not an array", R"({"result":"x"})", std::nullopt},
        {"no result", R"({"other":["x"]})", std::nullopt},
        {"root array", R"(["x"])", std::nullopt},
        {"root string", R"("x")", std::nullopt},
        {"trailing text", R"({"result":["x"]} {})", std::nullopt},
        {"cut off", R"({"result":["x"])", std::nullopt},
        {"zero byte in the text", QByteArray(R"({"result":["a)") + '\0' + R"(b"]})", std::nullopt},
        {"empty body", "", std::nullopt},
        {"deep but allowed", nested(KMaxJsonDepth - 1), QStringLiteral("x")},
        {"too deep", nested(KMaxJsonDepth), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QString session;
        if (c.Result) {
            // Only accepted rows are checked against Parse, since many refused ones, such as
            // {"result":[]}, are valid JSON but no envelope.
            EXPECT_TRUE(TJsonValue::Parse(c.Body));
            EXPECT_EQ(TDSRestConnection::ReadReply(Reply(200, "HTTP/1.1 200 OK", c.Body), session),
                      *c.Result);
        } else {
            EXPECT_EQ(Failure(Reply(200, "HTTP/1.1 200 OK", c.Body)),
                      "The server's reply is not a result envelope");
        }
    }
    EXPECT_FALSE(TJsonValue::Parse(nested(KMaxJsonDepth)));
}

// The protocol session comes from whichever "Pragma" header carries one; a reply without one
// leaves the client's as it was.
TEST(DSRestReply, TakesTheProtocolSessionFromThePragmaThatCarriesOne)
{
    // A value ends at the comma and loses its surrounding blanks, so " dssession= S2 ,x" gives
    // "S2". An empty value does not count and the search goes on to the next header. The bytes C3
    // A4 are read as UTF-8 and become one character.
    const struct
    {
        const char* Name;
        HttpHeaders Headers;
        QString Session;
    } cases[] = {
        {"none", {{"Content-Type", "application/json"}}, QStringLiteral("old")},
        {"same again", {{"Pragma", "dssession=old,dssessionexpires=1200"}}, QStringLiteral("old")},
        {"after another pragma",
         {{"Pragma", "no-cache"}, {"pragma", " dssession= S2 ,x"}},
         QStringLiteral("S2")},
        {"empty value", {{"Pragma", "dssession=,x"}, {"Pragma", "dssession=S3"}}, QStringLiteral("S3")},
        {"not ASCII", {{"PRAGMA", "dssession=s\xC3\xA4"}}, QStringLiteral("s\u00E4")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HttpResponse response = Reply(200, "HTTP/1.1 200 OK", R"({"result":["x"]})");
        response.headers = c.Headers;
        QString session = QStringLiteral("old");
        EXPECT_EQ(TDSRestConnection::ReadReply(response, session), "x");
        EXPECT_EQ(session, c.Session);
    }
}

} // namespace
