/*
 * Sends requests to a server inside the test process and turns each answer into a TReply.
 * TWireClient carries the protocol session from one call to the next, so the order of calls on one
 * client matters. The fixture owns the temporary directory and the server, and SetUp creates the
 * directory first because the default options place the database in it. LoginDemo stores the ids
 * that later operations take as parameters.
 */
#include "RefServerFixture.h"

#include "OrvelUtils.h"
#include "ServerCrypto.h"

#include <QTime>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace zelvo::refserver::test {

namespace {

// Strings come back without quotes, everything else as JSON text. A null and the string "null"
// therefore look the same to the caller.
std::string ValueText(const rapidjson::Value& AValue)
{
    if (AValue.IsNull())
        return "null";
    if (AValue.IsString())
        return std::string(AValue.GetString(), AValue.GetStringLength());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    AValue.Accept(writer);
    return buffer.GetString();
}

// AObject must be a JSON object, which both callers check first. The vector keeps the order and
// any repeated names.
std::vector<std::pair<std::string, std::string>> Members(const rapidjson::Value& AObject)
{
    std::vector<std::pair<std::string, std::string>> members;
    for (auto it = AObject.MemberBegin(); it != AObject.MemberEnd(); ++it)
        members.emplace_back(it->name.GetString(), ValueText(it->value));
    return members;
}

} // namespace

TWireClient::TWireClient(int APort) : FClient("127.0.0.1", APort)
{
    FClient.set_keep_alive(true);
    // The target goes out exactly as built, like the counter client's.
    FClient.set_url_encode(false);
    FClient.set_read_timeout(30, 0);
}

// Encoding each parameter keeps a slash inside it from splitting the path: "1/Zelvo" is sent as
// "1%2FZelvo/".
TReply TWireClient::Call(const std::string& AClass, const std::string& AMethod,
                         const std::vector<std::string>& AParams)
{
    std::string target = "/datasnap/rest/" + AClass + "/" + AMethod + "/";
    for (const auto& param : AParams)
        target += PercentEncode(param) + "/";
    return Get(target);
}

TReply TWireClient::Get(const std::string& ATarget, const httplib::Headers& AExtra, bool AFixedHeaders)
{
    // Headers is a multimap, so a name already given in AExtra is not replaced below; both values
    // are kept.
    httplib::Headers headers = AExtra;
    if (AFixedHeaders) {
        headers.emplace("Accept", "application/JSON");
        headers.emplace("Content-Type", "text/plain;charset=UTF-8");
        headers.emplace("If-Modified-Since", "Mon, 1 Oct 1990 05:00:00 GMT");
        headers.emplace("Connection", "Keep-Alive");
        if (!ProtocolSession.empty())
            headers.emplace("Pragma", "dssession=" + ProtocolSession);
    }
    TReply reply;
    // Without an answer the reply keeps Status 0, and the stored session stays untouched.
    auto result = FClient.Get(ATarget, headers);
    if (!result)
        return reply;
    reply.Status = result->status;
    reply.Body = result->body;
    reply.Pragma = result->get_header_value("Pragma");
    // Like the client: a 2xx reply may renew the protocol session, any other drops it.
    if (reply.Status >= 200 && reply.Status <= 202) {
        if (const std::string session = PragmaSession(reply.Pragma); !session.empty())
            ProtocolSession = session;
    } else {
        ProtocolSession.clear();
    }
    // A body that is not JSON is no failure here: Result and Error stay empty, and Body still
    // holds the text.
    rapidjson::Document doc;
    if (!doc.Parse(reply.Body.c_str()).HasParseError() && doc.IsObject()) {
        if (doc.HasMember("result") && doc["result"].IsArray() && doc["result"].Size() == 1)
            reply.Result = ValueText(doc["result"][0]);
        if (doc.HasMember("error") && doc["error"].IsString())
            reply.Error = doc["error"].GetString();
    }
    return reply;
}

TServerOptions RefServerTest::DefaultOptions() const
{
    TServerOptions options;
    options.Port = 0;
    options.Database = FDir->filePath("refserver.db").toStdString();
    options.Demo = true;
    options.DemoUser = KDemoUser;
    options.DemoPassword = KDemoPassword;
    return options;
}

void RefServerTest::SetUp()
{
    FDir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(FDir->isValid());
    Restart(DefaultOptions());
}

void RefServerTest::TearDown()
{
    FServer.reset();
}

void RefServerTest::Restart(TServerOptions AOptions)
{
    // The old server must be gone before the new one is built on the same database file; assigning
    // directly would let both exist for a moment. The port may change, so create clients after
    // this call.
    FServer.reset();
    FServer = std::make_unique<TRefServer>(std::move(AOptions));
    FPort = FServer->Start();
    ASSERT_GT(FPort, 0);
}

std::string RefServerTest::LoginDemo(TWireClient& AClient)
{
    const std::string digest = ClientPasswordDigest(KDemoPassword);
    const TReply session = AClient.Method("CreateSession", {KDemoUser + "/serial-1", digest, "1/Zelvo"});
    EXPECT_EQ(session.Status, 200);
    const TReply login = AClient.Method("GetMethod", {session.Result, KOpLogin, KDemoUser + "|" + digest});
    const auto members = ObjectMembers(login.Result);
    EXPECT_EQ(members.size(), 3u) << login.Result;
    // The ids are taken by position, first and third, so a reply of another size leaves them
    // unchanged.
    if (members.size() == 3) {
        FHotspotId = members[0].second;
        FLoginId = members[2].second;
    }
    return session.Result;
}

TReply RefServerTest::CreateSystemSession(TWireClient& AClient, const std::string& ASerialUid, int AShiftMs)
{
    // The stamp holds just seconds and milliseconds and wraps: 59.900 shifted by 200 ms gives
    // "00.100".
    const QString stamp = QTime::currentTime().addMSecs(AShiftMs).toString(QStringLiteral("ss.zzz"));
    const QString password = MyEncode(stamp + GetSysPassPhrase(), false);
    return AClient.Method("CreateSession", {"sys/" + ASerialUid, password.toStdString(), "1/Zelvo"});
}

std::string RefServerTest::SessionOf(const std::string& ASystemReply)
{
    const auto start = ASystemReply.find("session=");
    if (start != 0)
        return {};
    // The prefix has 8 characters. In "session=ab12~x" the tilde is at 12, so 12 - 8 = 4
    // characters are taken; without a tilde the whole rest is.
    const auto end = ASystemReply.find('~');
    return ASystemReply.substr(8, end == std::string::npos ? std::string::npos : end - 8);
}

std::vector<std::pair<std::string, std::string>> ObjectMembers(const std::string& AJson)
{
    rapidjson::Document doc;
    // Numbers are parsed as strings, so 2.50 stays "2.50" instead of being reformatted through a
    // double.
    if (doc.Parse<rapidjson::kParseNumbersAsStringsFlag>(AJson.c_str()).HasParseError() || !doc.IsObject())
        return {};
    return Members(doc);
}

std::vector<std::vector<std::pair<std::string, std::string>>> ArrayOfObjects(const std::string& AJson)
{
    rapidjson::Document doc;
    std::vector<std::vector<std::pair<std::string, std::string>>> rows;
    // Bad JSON and an empty array both give no rows, and elements that are not objects are
    // skipped.
    if (doc.Parse<rapidjson::kParseNumbersAsStringsFlag>(AJson.c_str()).HasParseError() || !doc.IsArray())
        return rows;
    for (const auto& element : doc.GetArray())
        if (element.IsObject())
            rows.push_back(Members(element));
    return rows;
}

} // namespace zelvo::refserver::test
