/*
 * Translates between the text of an HTTP request or reply and the server's calls. A request target
 * is cut into class, method and parameters, first split at the slashes and then percent-decoded,
 * while WireIssues compares the same request with the strict form and lists the deviations.
 * Replies go through one JSON writer that builds the result and error envelopes. The functions
 * keep no changing state, so they can be called in any order.
 */
#include "WireForm.h"

#include <algorithm>
#include <cctype>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace zelvo::refserver {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The length test comes first, so the two digits are not read past the end: "%4" at the end of the
// text is no escape.
bool IsEscape(std::string_view s, size_t i)
{
    return i + 2 < s.size() && s[i] == '%' && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0;
}

// Printable characters that are still encoded. The slash is among them because a raw one would
// split a parameter in two.
constexpr std::string_view KReserved = " #%/:?\\^`{|}";

// Takes an unsigned byte so that UTF-8 bytes compare above '~'; as negative chars they would not.
bool MustEncode(unsigned char c)
{
    return c < '!' || c > '~' || KReserved.find(static_cast<char>(c)) != std::string_view::npos;
}

// Returns the first match, ignoring case in the name, or null. The pointer refers into AHeaders
// and is valid only as long as that list.
const std::string* FindHeader(const THeaderList& AHeaders, std::string_view AName)
{
    for (const auto& [name, value] : AHeaders) {
        if (name.size() == AName.size() &&
            std::equal(name.begin(), name.end(), AName.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return &value;
    }
    return nullptr;
}

// With AInArray the text is wrapped as {"result":["text"]}, otherwise as {"error":"text"}. The
// writer escapes quotes and control characters, so any JSON inside the text travels as a string.
std::string Envelope(std::string_view AMember, std::string_view AText, bool AInArray)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key(AMember.data(), static_cast<rapidjson::SizeType>(AMember.size()));
    if (AInArray)
        writer.StartArray();
    writer.String(AText.data(), static_cast<rapidjson::SizeType>(AText.size()));
    if (AInArray)
        writer.EndArray();
    writer.EndObject();
    return buffer.GetString();
}

} // namespace

std::string PercentDecode(std::string_view AText)
{
    std::string out;
    out.reserve(AText.size());
    for (size_t i = 0; i < AText.size(); ++i) {
        if (IsEscape(AText, i)) {
            // For "%41" this is 4 * 16 + 1 = 65, the letter A. Decoding is a single pass, so
            // "%2541" gives "%41" and not "A". An incomplete escape is kept as it stands.
            out.push_back(static_cast<char>(HexValue(AText[i + 1]) * 16 + HexValue(AText[i + 2])));
            i += 2;
        } else {
            out.push_back(AText[i]);
        }
    }
    return out;
}

std::string PercentEncode(std::string_view AText)
{
    static constexpr char KHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < AText.size(); ++i) {
        const auto c = static_cast<unsigned char>(AText[i]);
        // Existing escapes are copied, so encoding twice changes nothing more: "a%20b c" becomes
        // "a%20b%20c". A percent sign that starts no escape becomes "%25".
        if (IsEscape(AText, i)) {
            out.append(AText.substr(i, 3));
            i += 2;
        } else if (MustEncode(c)) {
            out.push_back('%');
            out.push_back(KHex[c >> 4]);
            out.push_back(KHex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::optional<TRestCall> ParseRestTarget(std::string_view ATarget)
{
    constexpr std::string_view KPrefix = "/datasnap/rest/";
    const auto query = ATarget.find('?');
    if (query != std::string_view::npos)
        ATarget = ATarget.substr(0, query);
    if (ATarget.substr(0, KPrefix.size()) != KPrefix)
        return std::nullopt;
    ATarget.remove_prefix(KPrefix.size());

    std::vector<std::string> segments;
    size_t start = 0;
    // An empty piece between two slashes counts as an empty parameter, but a final slash adds
    // none: "A/B/x//" gives A, B, x and one empty segment.
    while (start <= ATarget.size()) {
        const auto slash = ATarget.find('/', start);
        if (slash == std::string_view::npos) {
            if (start < ATarget.size())
                segments.emplace_back(ATarget.substr(start));
            break;
        }
        segments.emplace_back(ATarget.substr(start, slash - start));
        start = slash + 1;
    }
    if (segments.size() < 2)
        return std::nullopt;

    TRestCall call;
    // Decoding waits until after the split, so "a%2Fb" remains one parameter with the value "a/b".
    // RawParams and Params share their indexes.
    call.ClassName = PercentDecode(segments[0]);
    call.Method = PercentDecode(segments[1]);
    for (size_t i = 2; i < segments.size(); ++i) {
        call.RawParams.push_back(segments[i]);
        call.Params.push_back(PercentDecode(segments[i]));
    }
    return call;
}

std::vector<std::string> WireIssues(const std::string& AMethod, std::string_view ATarget,
                                    const THeaderList& AHeaders, const std::string& ABody)
{
    // Findings are collected without stopping at the first; an empty list means that no deviation
    // was found.
    std::vector<std::string> issues;
    if (AMethod != "GET")
        issues.push_back("method " + AMethod + " instead of GET");
    if (!ABody.empty())
        issues.push_back("request has a body");

    static const std::pair<std::string_view, std::string_view> KFixed[] = {
        {"Accept", "application/JSON"},
        {"Content-Type", "text/plain;charset=UTF-8"},
        {"If-Modified-Since", "Mon, 1 Oct 1990 05:00:00 GMT"},
        {"Connection", "Keep-Alive"},
    };
    for (const auto& [name, expected] : KFixed) {
        const std::string* value = FindHeader(AHeaders, name);
        if (!value)
            issues.push_back("header " + std::string(name) + " missing");
        else if (*value != expected)
            issues.push_back("header " + std::string(name) + " is \"" + *value + "\"");
    }
    if (const std::string* pragma = FindHeader(AHeaders, "Pragma")) {
        if (pragma->rfind("dssession=", 0) != 0 || pragma->size() == 10)
            issues.push_back("header Pragma is \"" + *pragma + "\"");
    }

    std::string_view path = ATarget.substr(0, ATarget.find('?'));
    if (path.empty() || path.back() != '/')
        issues.push_back("path does not end with /");
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c == '/')
            continue;
        if (c == '%') {
            if (!IsEscape(path, i))
                issues.push_back("bare % at offset " + std::to_string(i));
            else if (std::islower(static_cast<unsigned char>(path[i + 1])) ||
                     std::islower(static_cast<unsigned char>(path[i + 2])))
                issues.push_back("lower-case escape at offset " + std::to_string(i));
            else
                i += 2;
            continue;
        }
        if (MustEncode(c))
            issues.push_back("unencoded byte " + std::to_string(c) + " at offset " + std::to_string(i));
    }
    return issues;
}

std::string PragmaSession(std::string_view APragma)
{
    // The session runs from the key to the next comma or the end: "dssession=12,x" gives "12".
    // Without the key the result is empty.
    constexpr std::string_view KKey = "dssession=";
    const auto at = APragma.find(KKey);
    if (at == std::string_view::npos)
        return {};
    auto value = APragma.substr(at + KKey.size());
    return std::string(value.substr(0, value.find(',')));
}

std::string ResultEnvelope(std::string_view AText)
{
    return Envelope("result", AText, true);
}

std::string ErrorEnvelope(std::string_view AText)
{
    return Envelope("error", AText, false);
}

} // namespace zelvo::refserver
