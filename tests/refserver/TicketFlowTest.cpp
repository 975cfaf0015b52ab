/*
 * Walks a ticket through the program role: open a session, log in, list the kinds, buy, check and
 * cancel. Operations go through GetMethod as session, operation id and one string of values joined
 * by "|", and later steps need what earlier ones returned: the hotspot id for the catalogue, a
 * kind and the login record id for buying, a code for checking. Refusals arrive as "Fehler:" texts
 * in the result, while a ticket that is not found gives an empty result.
 */
#include "RefServerFixture.h"
#include "ServerCrypto.h"

#include <set>

namespace zelvo::refserver::test {
namespace {

using TMembers = std::vector<std::pair<std::string, std::string>>;

// Keeps the order of the members, so comparing with a list checks their sequence as well as their
// presence.
std::vector<std::string> Names(const TMembers& AMembers)
{
    std::vector<std::string> names;
    for (const auto& m : AMembers)
        names.push_back(m.first);
    return names;
}

TEST_F(RefServerTest, LoginAnswersHotspotAndLoginRecordOrRefuses)
{
    TWireClient client(FPort);
    const std::string digest = ClientPasswordDigest(KDemoPassword);
    const std::string session = client.Method("CreateSession", {KDemoUser, digest, "1/Zelvo"}).Result;
    ASSERT_EQ(session.size(), 32u);

    const TReply good = client.Method("GetMethod", {session, KOpLogin, KDemoUser + "|" + digest});
    const TMembers members = ObjectMembers(good.Result);
    ASSERT_EQ(Names(members), (std::vector<std::string>{"hotspot_id", "hotspot_name", "logindata_id"}))
        << good.Result;
    EXPECT_EQ(members[1].second, "Zelvo Demo-Hotspot");

    // Every login is a new login record; e-mail case does not matter, the digest's neither.
    QString lower = QString::fromStdString(digest).toLower();
    const TReply again =
        client.Method("GetMethod", {session, KOpLogin, "Demo@Zelvo.Example|" + lower.toStdString()});
    const TMembers second = ObjectMembers(again.Result);
    ASSERT_EQ(second.size(), 3u) << again.Result;
    // Member 2 is logindata_id, new for this login although user and session are the same.
    EXPECT_NE(second[2].second, members[2].second);

    const std::string refused = "Fehler: Benutzer oder Passwort falsch.";
    // A wrong password, an unknown user, an empty digest, an empty user and a missing separator
    // get one and the same text, so the reply does not tell which part was wrong.
    const std::string cases[] = {KDemoUser + "|" + ClientPasswordDigest("wrong"),
                                 "nobody@zelvo.example|" + digest, KDemoUser + "|", "|" + digest, KDemoUser};
    for (const auto& params : cases)
        EXPECT_EQ(client.Method("GetMethod", {session, KOpLogin, params}).Result, refused) << params;

    // A failed login leaves the session without operator.
    EXPECT_EQ(client.Method("GetMethod", {session, KOpCatalogue, members[0].second}).Result,
              "Fehler: Nicht angemeldet.");
    // An unknown or released program session is refused.
    EXPECT_EQ(client.Method("GetMethod", {"nope", KOpLogin, KDemoUser + "|" + digest}).Result,
              "Fehler: Sitzung ungültig.");
    EXPECT_EQ(client.Method("ReleaseSession", {session}).Result, "ok");
    EXPECT_EQ(client.Method("GetMethod", {session, KOpLogin, KDemoUser + "|" + digest}).Result,
              "Fehler: Sitzung ungültig.");
}

TEST_F(RefServerTest, CatalogueListsTheEightKindsInTheirOrder)
{
    TWireClient client(FPort);
    const std::string session = LoginDemo(client);
    const TReply reply = client.Method("GetMethod", {session, KOpCatalogue, FHotspotId});
    const auto kinds = ArrayOfObjects(reply.Result);
    ASSERT_EQ(kinds.size(), 8u) << reply.Result;
    for (const auto& kind : kinds)
        EXPECT_EQ(Names(kind), (std::vector<std::string>{"ticketart_id", "preis", "minuten", "bemerkung"}));
    // The positions follow the names checked above: 1 price, with a decimal comma, 2 minutes, 3
    // remark.
    EXPECT_EQ(kinds[1][1].second, "2,50");
    EXPECT_EQ(kinds[1][2].second, "60");
    // A kind without a remark carries a JSON null, which the parsed members show as the word null.
    EXPECT_EQ(kinds[2][3].second, "null");
    EXPECT_EQ(kinds[7][2].second, "1");
    // Prices travel as text, minutes as numbers.
    EXPECT_NE(reply.Result.find("\"preis\":\"2,50\",\"minuten\":60"), std::string::npos);

    EXPECT_EQ(client.Method("GetMethod", {session, KOpCatalogue, "999"}).Result,
              "Fehler: Kein Zugriff auf diesen Hotspot.");
    EXPECT_EQ(client.Method("GetMethod", {session, "00000000-0000-0000-0000-000000000000", ""}).Result,
              "Fehler: Unbekannte Operation 00000000-0000-0000-0000-000000000000");
}

TEST_F(RefServerTest, BuyCheckAndCancelWorkOnFreshCodes)
{
    TWireClient client(FPort);
    const std::string session = LoginDemo(client);
    const auto kinds = ArrayOfObjects(client.Method("GetMethod", {session, KOpCatalogue, FHotspotId}).Result);
    ASSERT_EQ(kinds.size(), 8u);
    const std::string kind = kinds[1][0].second;

    const TReply bought = client.Method("GetMethod", {session, KOpBuy, kind + "|3|" + FLoginId});
    const auto tickets = ArrayOfObjects(bought.Result);
    ASSERT_EQ(tickets.size(), 3u) << bought.Result;
    // A set drops duplicates, so three entries at the end mean three different codes.
    std::set<std::string> codes;
    for (const auto& ticket : tickets) {
        ASSERT_EQ(ticket.size(), 1u);
        EXPECT_EQ(ticket[0].first, "ticketcode");
        EXPECT_EQ(ticket[0].second.size(), 6u);
        EXPECT_EQ(ticket[0].second.find_first_of("0O1IL"), std::string::npos) << ticket[0].second;
        codes.insert(ticket[0].second);
    }
    EXPECT_EQ(codes.size(), 3u);
    // This ticket gets cancelled below, while the next code in the set stays uncancelled for the
    // redeeming step.
    const std::string code = *codes.begin();

    // Check: members in their order, not cancelled, not redeemed; codes ignore case.
    TMembers check = ObjectMembers(
        client
            .Method("GetMethod", {session, KOpCheck,
                                  FHotspotId + "|" + QString::fromStdString(code).toLower().toStdString()})
            .Result);
    ASSERT_EQ(Names(check),
              (std::vector<std::string>{"id", "storno", "angelegt", "eingeloest", "abschlags_id"}));
    // storno is a flag, 0 or 1, whereas eingeloest stays null until the ticket is redeemed.
    EXPECT_EQ(check[1].second, "0");
    // 10 characters for the date, 8 for the time, 6 for the fraction and 2 separators make 26.
    EXPECT_EQ(check[2].second.size(), 26u) << check[2].second; // yyyy-mm-dd hh:nn:ss.zzzzzz
    EXPECT_EQ(check[3].second, "null");
    EXPECT_EQ(check[4].second, "null");

    // Cancel: the third member is the cancellation time, which a second cancel keeps.
    const TMembers cancel =
        ObjectMembers(client.Method("GetMethod", {session, KOpCancel, FHotspotId + "|" + code}).Result);
    ASSERT_EQ(cancel.size(), 4u);
    EXPECT_EQ(cancel[1].second, code);
    EXPECT_EQ(cancel[2].first, "storniert");
    EXPECT_EQ(cancel[2].second.size(), 26u);
    const TMembers again =
        ObjectMembers(client.Method("GetMethod", {session, KOpCancel, FHotspotId + "|" + code}).Result);
    // Cancelling twice is no error and does not move the time, so repeating the call changes
    // nothing.
    EXPECT_EQ(again[2].second, cancel[2].second);
    check = ObjectMembers(client.Method("GetMethod", {session, KOpCheck, FHotspotId + "|" + code}).Result);
    EXPECT_EQ(check[1].second, "1");

    // Redeemed (by the hotspot, here through the inspection endpoint).
    const std::string other = *std::next(codes.begin());
    httplib::Client admin("127.0.0.1", FPort);
    auto redeemed = admin.Post(("/_refserver/redeem?code=" + other).c_str(), "", "text/plain");
    ASSERT_TRUE(redeemed);
    EXPECT_EQ(redeemed->status, 200);
    check = ObjectMembers(client.Method("GetMethod", {session, KOpCheck, FHotspotId + "|" + other}).Result);
    EXPECT_NE(check[3].second, "null");

    // Unknown codes and other hotspots' tickets answer empty, in both modes.
    for (const auto& op : {KOpCheck, KOpCancel}) {
        // An unknown code, an empty code and a hotspot that does not own the ticket look alike to
        // the caller. Cancel runs through here as well, so it too answers a miss with nothing
        // rather than an error.
        EXPECT_EQ(client.Method("GetMethod", {session, op, FHotspotId + "|ZZZZZZ"}).Result, "");
        EXPECT_EQ(client.Method("GetMethod", {session, op, FHotspotId + "|"}).Result, "");
        EXPECT_EQ(client.Method("GetMethod", {session, op, "999|" + code}).Result, "");
    }
}

TEST_F(RefServerTest, BuyRefusesBadCountsKindsAndForeignLoginRecords)
{
    TWireClient client(FPort);
    const std::string session = LoginDemo(client);
    // Counts from 1 to 10 are accepted, so 0 and 11 lie just outside. The others are a count that
    // is no number, a login record id not given to this session, a missing third value and a kind
    // that is no number.
    const std::string cases[] = {"2|0|" + FLoginId,
                                 "2|11|" + FLoginId,
                                 "2|x|" + FLoginId,
                                 "2|1|" + std::to_string(std::stoll(FLoginId) + 100),
                                 "2|1",
                                 "abc|1|" + FLoginId};
    for (const auto& params : cases)
        EXPECT_EQ(client.Method("GetMethod", {session, KOpBuy, params}).Result, "Fehler: Parameter ungültig.")
            << params;
    // 999 is well formed, so it passes the parameter check and fails at the lookup of the kind,
    // with a text of its own.
    EXPECT_EQ(client.Method("GetMethod", {session, KOpBuy, "999|1|" + FLoginId}).Result,
              "Fehler: Unbekannte Ticketart.");
    EXPECT_EQ(ArrayOfObjects(client.Method("GetMethod", {session, KOpBuy, "2|10|" + FLoginId}).Result).size(),
              10u);

    // A session that never logged in buys nothing.
    const std::string anonymous = client.Method("CreateSession", {"x", "", "1/Zelvo"}).Result;
    EXPECT_EQ(client.Method("GetMethod", {anonymous, KOpBuy, "2|1|" + FLoginId}).Result,
              "Fehler: Nicht angemeldet.");
    // PosGetTicket takes kind and count without a login record id and relies on the login of the
    // session instead.
    EXPECT_EQ(client.Method("PosGetTicket", {anonymous, "2|1"}).Result, "Fehler: Nicht angemeldet.");
    EXPECT_EQ(ArrayOfObjects(client.Method("PosGetTicket", {session, "2|2"}).Result).size(), 2u);
}

} // namespace
} // namespace zelvo::refserver::test
