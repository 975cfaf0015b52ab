/*
 * Pins down the text forms in which client and server exchange calls by feeding strings to free
 * functions and comparing the results; no connection takes part. Parameters are percent-encoded
 * into path segments, ParseRestTarget splits and decodes such a path, WireIssues lists how a
 * request departs from the client's form, and the other functions read the protocol session and
 * build the JSON replies. The tests share no state, so their order does not matter.
 */
#include "WireForm.h"

#include <gtest/gtest.h>

namespace zelvo::refserver {
namespace {

TEST(WireForm, EncodesParametersAsTheClientDoesAndDecodesThemBack)
{
    struct TCase
    {
        std::string Plain;
        std::string Encoded;
    };
    // A "%" is encoded where no two hexadecimal digits follow: in "%d/" the d is one but the slash
    // is not, so it becomes %25. Characters outside ASCII are encoded byte by byte in UTF-8, ö
    // giving %C3%B6, while the row of punctuation near the end passes unchanged.
    const TCase cases[] = {
        {"anna|ABC", "anna%7CABC"},
        {"1/Zelvo", "1%2FZelvo"},
        {"a b#c%d/e:f?g\\h^i`j{k|l}m", "a%20b%23c%25d%2Fe%3Af%3Fg%5Ch%5Ei%60j%7Bk%7Cl%7Dm"},
        {"Größe 2,50 €", "Gr%C3%B6%C3%9Fe%202,50%20%E2%82%AC"},
        {"tab\tnew\nline", "tab%09new%0Aline"},
        {"!\"$&'()*+,-.;<=>@[]_~", "!\"$&'()*+,-.;<=>@[]_~"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PercentEncode(c.Plain), c.Encoded) << c.Plain;
        EXPECT_EQ(PercentDecode(c.Encoded), c.Plain) << c.Encoded;
    }
    // An existing escape travels unchanged, so the server reads the byte it stands for.
    EXPECT_EQ(PercentEncode("100%41"), "100%41");
    // A text that already holds a valid escape therefore does not survive encoding and decoding as
    // it was.
    EXPECT_EQ(PercentDecode("100%41"), "100A");
    // A "%" without two hexadecimal digits is encoded, and a bare one decodes as itself.
    EXPECT_EQ(PercentEncode("50%"), "50%25");
    EXPECT_EQ(PercentDecode("50%zz%"), "50%zz%");
}

TEST(WireForm, SplitsTargetsIntoClassMethodAndParameters)
{
    auto call = ParseRestTarget("/datasnap/rest/TServerMethods1/GetMethod/s1/op/anna%7CABC/");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->ClassName, "TServerMethods1");
    EXPECT_EQ(call->Method, "GetMethod");
    EXPECT_EQ(call->Params, (std::vector<std::string>{"s1", "op", "anna|ABC"}));
    EXPECT_EQ(call->RawParams[2], "anna%7CABC");

    // An encoded "/" stays inside its parameter; empty parameters keep their place.
    call = ParseRestTarget("/datasnap/rest/TServerMethods1/CreateSession/u/%2F//?filter=x");
    ASSERT_TRUE(call);
    // The path is split before it is decoded, so %2F yields "/" without making a new segment. The
    // final slash closes the last parameter and adds none, and the query is dropped.
    EXPECT_EQ(call->Params, (std::vector<std::string>{"u", "/", ""}));

    call = ParseRestTarget("/datasnap/rest/DSAdmin/GetPlatformName/");
    ASSERT_TRUE(call);
    EXPECT_TRUE(call->Params.empty());

    EXPECT_FALSE(ParseRestTarget("/datasnap/other/X/Y/"));
    EXPECT_FALSE(ParseRestTarget("/datasnap/rest/OnlyClass"));
}

TEST(WireForm, ReportsEveryDeviationFromTheClientForm)
{
    const THeaderList good = {{"Accept", "application/JSON"},
                              {"Content-Type", "text/plain;charset=UTF-8"},
                              {"If-Modified-Since", "Mon, 1 Oct 1990 05:00:00 GMT"},
                              {"Connection", "Keep-Alive"},
                              {"Pragma", "dssession=abc"}};
    const std::string path = "/datasnap/rest/TServerMethods1/EchoString/anna%7CABC/";
    // As the unchanged request has no issue, the one issue of each case below stems from its
    // single change.
    EXPECT_TRUE(WireIssues("GET", path, good, "").empty());

    struct TCase
    {
        const char* Name;
        std::string Method;
        std::string Target;
        THeaderList Headers;
        std::string Body;
        std::string Expected;
    };
    auto without = [&](const std::string& AName) {
        THeaderList headers;
        for (const auto& h : good)
            if (h.first != AName)
                headers.push_back(h);
        return headers;
    };
    // The new value goes to the end of the list, so the header order differs from good; WireIssues
    // does not count that as a deviation.
    auto replaced = [&](const std::string& AName, const std::string& AValue) {
        THeaderList headers = without(AName);
        headers.emplace_back(AName, AValue);
        return headers;
    };
    // Offsets count from 0 in the whole target: 42 characters lead up to the parameter and "anna"
    // takes 4, so the bar, byte 124, is at 46. Header values are compared as exact text, so a
    // leading zero in the day is a deviation.
    const TCase cases[] = {
        {"post", "POST", path, good, "", "method POST instead of GET"},
        {"body", "GET", path, good, "x", "request has a body"},
        {"no accept", "GET", path, without("Accept"), "", "header Accept missing"},
        {"accept case", "GET", path, replaced("Accept", "application/json"), "",
         "header Accept is \"application/json\""},
        {"date", "GET", path, replaced("If-Modified-Since", "Mon, 01 Oct 1990 05:00:00 GMT"), "",
         "header If-Modified-Since is \"Mon, 01 Oct 1990 05:00:00 GMT\""},
        {"connection", "GET", path, without("Connection"), "", "header Connection missing"},
        {"pragma", "GET", path, replaced("Pragma", "no-cache"), "", "header Pragma is \"no-cache\""},
        {"bar", "GET", "/datasnap/rest/TServerMethods1/EchoString/anna|ABC/", good, "",
         "unencoded byte 124 at offset 46"},
        {"lower escape", "GET", "/datasnap/rest/TServerMethods1/EchoString/anna%7cABC/", good, "",
         "lower-case escape at offset 46"},
        {"no slash", "GET", "/datasnap/rest/DSAdmin/GetPlatformName", good, "", "path does not end with /"},
    };
    for (const auto& c : cases) {
        const auto issues = WireIssues(c.Method, c.Target, c.Headers, c.Body);
        ASSERT_EQ(issues.size(), 1u) << c.Name;
        EXPECT_EQ(issues[0], c.Expected) << c.Name;
    }
}

TEST(WireForm, ReadsTheProtocolSessionAndWritesEnvelopes)
{
    EXPECT_EQ(PragmaSession("dssession=123.456,dssessionexpires=1200000"), "123.456");
    EXPECT_EQ(PragmaSession("dssession=abc"), "abc");
    EXPECT_EQ(PragmaSession("no-cache"), "");
    // The quote is escaped, while the slash and the umlaut go out as they are. A result is wrapped
    // in an array, an error is not.
    EXPECT_EQ(ResultEnvelope("a\"b/ü"), "{\"result\":[\"a\\\"b/ü\"]}");
    EXPECT_EQ(ErrorEnvelope("x"), "{\"error\":\"x\"}");
}

} // namespace
} // namespace zelvo::refserver
