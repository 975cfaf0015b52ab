#pragma once

// The DataSnap REST wire form as the server sees it: request targets
// /datasnap/rest/<Class>/<Method>/<param>/.../, the percent-encoding of the
// parameters, the "Pragma" protocol session and the JSON reply envelopes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvo::refserver {

// "%" and two hexadecimal digits become that byte; everything else is copied.
std::string PercentDecode(std::string_view AText);
// The client's rule: UTF-8 bytes below '!' or above '~' and the characters
// space # % / : ? \ ^ ` { | } become "%XX" (upper case); an existing "%XX" is
// copied unchanged.
std::string PercentEncode(std::string_view AText);

struct TRestCall
{
    std::string ClassName;
    std::string Method;
    std::vector<std::string> Params;    // decoded
    std::vector<std::string> RawParams; // as they travelled
};

// Splits a raw request target; none when it is not below /datasnap/rest/.
// A query ("?...") is ignored; the trailing "/" closes the last segment.
std::optional<TRestCall> ParseRestTarget(std::string_view ATarget);

using THeaderList = std::vector<std::pair<std::string, std::string>>;

// What differs from the form the client must send: method, the four fixed
// headers, no body, the trailing "/" and the encoding of every path segment.
std::vector<std::string> WireIssues(const std::string& AMethod, std::string_view ATarget,
                                    const THeaderList& AHeaders, const std::string& ABody);

// The token after "dssession=" up to the first ","; empty when absent.
std::string PragmaSession(std::string_view APragma);

// {"result":["<text>"]}
std::string ResultEnvelope(std::string_view AText);
// {"error":"<text>"}
std::string ErrorEnvelope(std::string_view AText);

} // namespace zelvo::refserver
