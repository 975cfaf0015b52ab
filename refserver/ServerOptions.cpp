/*
 * Turns command line arguments into a TServerOptions object. FromArgs cuts each argument into a
 * name and a value, and Set converts, checks and stores one pair, including the nested update
 * offer and the faults. Bad input throws std::invalid_argument with a message that names the
 * option or argument concerned. Settings apply in the order given, so a later one replaces an
 * earlier one.
 */
#include "ServerOptions.h"

#include <stdexcept>

namespace zelvo::refserver {

namespace {

// The count of characters read must equal the whole length, so "80x" reads 2 of 3 and is refused.
// Empty, non-numeric and too large values make stoi throw and end in the same message. A minus
// sign is accepted, which catalogue-limit needs for -1.
int ToInt(const std::string& AName, const std::string& AValue)
{
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(AValue, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != AValue.size())
        throw std::invalid_argument("--" + AName + " needs a whole number, not \"" + AValue + "\"");
    return value;
}

// Follows the same whole-text rule as ToInt but also refuses negative values: "1.5" passes, "1.5s"
// and "-1" do not.
double ToDouble(const std::string& AName, const std::string& AValue)
{
    size_t used = 0;
    double value = 0;
    try {
        value = std::stod(AValue, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != AValue.size() || value < 0)
        throw std::invalid_argument("--" + AName + " needs a number of seconds, not \"" + AValue + "\"");
    return value;
}

bool ToBool(const std::string& AName, const std::string& AValue)
{
    // An empty value means true because a bare flag such as "--demo" reaches Set without one. Only
    // the lower-case words are recognised.
    if (AValue.empty() || AValue == "1" || AValue == "true")
        return true;
    if (AValue == "0" || AValue == "false")
        return false;
    throw std::invalid_argument("--" + AName + " takes 1 or 0, not \"" + AValue + "\"");
}

// "KEY=ADDRESS" of the per-installation offers.
std::pair<std::string, std::string> ToPair(const std::string& AName, const std::string& AValue)
{
    // Splits at the first "=", so an address may contain more of them: "U1=a?b=c" gives "U1" and
    // "a?b=c". An empty key is refused.
    const auto eq = AValue.find('=');
    if (eq == std::string::npos || eq == 0)
        throw std::invalid_argument("--" + AName + " needs KEY=ADDRESS, not \"" + AValue + "\"");
    return {AValue.substr(0, eq), AValue.substr(eq + 1)};
}

// The system session reply separates its lines with "~".
std::string ToAddress(const std::string& AName, const std::string& AValue)
{
    // Such a character inside an address would end its entry early and turn the rest into a
    // separate one.
    if (AValue.find_first_of("~\r\n") != std::string::npos)
        throw std::invalid_argument("--" + AName + " address must not contain \"~\" or line breaks");
    return AValue;
}

// FromArgs takes no following argument for these names, and Set reads each through ToBool. A new
// boolean option missing here would swallow the next argument as its value.
const char* const KFlags[] = {"demo", "strict-wire", "verbose", "update-force", "update-confirm"};

} // namespace

// Expects the bare name without the leading "--" and compares it exactly.
bool TServerOptions::IsFlag(const std::string& AName)
{
    for (const char* flag : KFlags)
        if (AName == flag)
            return true;
    return false;
}

// AName comes without the leading "--". The two clear options ignore their value and reset their
// whole group, so offer-clear also returns the platform, force and confirm settings to their
// defaults; what follows a clear builds up from there.
void TServerOptions::Set(const std::string& AName, const std::string& AValue)
{
    if (AName == "host")
        Host = AValue;
    else if (AName == "port") {
        // ToInt lets negative numbers through, so the lower bound needs its own check. Port 0 is
        // allowed and asks for a free port.
        Port = ToInt(AName, AValue);
        if (Port < 0 || Port > 65535)
            throw std::invalid_argument("--port must lie between 0 and 65535");
    } else if (AName == "db")
        Database = AValue;
    else if (AName == "demo")
        Demo = ToBool(AName, AValue);
    else if (AName == "demo-user")
        DemoUser = AValue;
    else if (AName == "demo-password")
        DemoPassword = AValue;
    else if (AName == "cert")
        CertFile = AValue;
    else if (AName == "key")
        KeyFile = AValue;
    else if (AName == "role") {
        // The role is compared exactly and stored only after the check, so a refused word leaves
        // the earlier role in place.
        if (AValue != "app" && AValue != "sys" && AValue != "both")
            throw std::invalid_argument("--role is app, sys or both");
        Role = AValue;
    } else if (AName == "platform-name")
        PlatformName = AValue;
    else if (AName == "session-timeout")
        SessionTimeoutSec = ToDouble(AName, AValue);
    else if (AName == "expire-after-requests")
        ExpireAfterRequests = ToInt(AName, AValue);
    else if (AName == "passphrase-window")
        PassPhraseWindowSec = ToInt(AName, AValue);
    else if (AName == "catalogue-limit")
        CatalogueLimit = ToInt(AName, AValue);
    else if (AName == "updates-dir")
        UpdatesDir = AValue;
    else if (AName == "sign-key")
        SignKey = AValue;
    else if (AName == "strict-wire")
        StrictWire = ToBool(AName, AValue);
    else if (AName == "verbose")
        Verbose = ToBool(AName, AValue);
    else if (AName == "offer-uid") {
        const auto [uid, address] = ToPair(AName, AValue);
        // The same uid given twice keeps the last address, while different uids add up.
        Offer.BySerialUid[uid] = ToAddress(AName, address);
    } else if (AName == "offer-suffix") {
        const auto [suffix, address] = ToPair(AName, AValue);
        // The system session reply looks up the last single byte of the serial, so a longer key
        // could never match. size() counts bytes, which rules out non-ASCII characters in UTF-8.
        if (suffix.size() != 1)
            throw std::invalid_argument("--offer-suffix needs one character before \"=\"");
        Offer.BySuffix[suffix] = ToAddress(AName, address);
    } else if (AName == "offer-all")
        Offer.All = ToAddress(AName, AValue);
    else if (AName == "offer-platform")
        Offer.Platform = AValue;
    else if (AName == "offer-clear")
        Offer = TUpdateOffer{};
    else if (AName == "update-force")
        Offer.Force = ToBool(AName, AValue);
    else if (AName == "update-confirm")
        Offer.Confirm = ToBool(AName, AValue);
    else if (AName == "fault-delay")
        Faults.DelayMs = ToInt(AName, AValue);
    else if (AName == "fault-status")
        Faults.ErrorStatus = ToInt(AName, AValue);
    else if (AName == "fault-text")
        Faults.ErrorText = AValue;
    else if (AName == "fault-malformed") {
        // Empty is accepted besides the two words, so a setting made earlier can be taken back
        // without clearing the other faults.
        if (!AValue.empty() && AValue != "body" && AValue != "result")
            throw std::invalid_argument("--fault-malformed is body or result");
        Faults.Malformed = AValue;
    } else if (AName == "fault-result")
        Faults.Result = AValue;
    else if (AName == "fault-scope")
        Faults.Scope = AValue;
    else if (AName == "fault-count")
        Faults.Count = ToInt(AName, AValue);
    else if (AName == "fault-download-cut")
        Faults.DownloadCut = ToInt(AName, AValue);
    else if (AName == "fault-clear")
        Faults = TFaults{};
    else
        throw std::invalid_argument("unknown option --" + AName);
}

// Accepts "--name=value", "--name value" and bare flags. The first element is skipped as the
// program name, and the first bad argument ends the parsing with an exception.
TServerOptions TServerOptions::FromArgs(const std::vector<std::string>& AArgs)
{
    TServerOptions options;
    for (size_t i = 1; i < AArgs.size(); ++i) {
        const std::string& arg = AArgs[i];
        if (arg.rfind("--", 0) != 0)
            throw std::invalid_argument("unexpected argument \"" + arg + "\"");
        std::string name = arg.substr(2);
        std::string value;
        // Only the first "=" separates name and value, so "--offer-uid=U1=a.zip" gives the name
        // "offer-uid" and the value "U1=a.zip".
        if (const auto eq = name.find('='); eq != std::string::npos) {
            // The value must be copied out before resize cuts it off the name.
            value = name.substr(eq + 1);
            name.resize(eq);
        } else if (!IsFlag(name) && name != "offer-clear" && name != "fault-clear") {
            // The next argument is taken as it stands, even when it begins with "-", so
            // "--catalogue-limit -1" works. Flags never take it: "--demo 0" fails on the stray
            // "0", and "--demo=0" is the way to switch it off.
            if (i + 1 >= AArgs.size())
                throw std::invalid_argument("--" + name + " needs a value");
            // The increment consumes the value, so the loop does not read it again as an option.
            value = AArgs[++i];
        }
        options.Set(name, value);
    }
    return options;
}

// The text is kept by hand, with defaults in parentheses, so a change to an option in Set or to a
// default must be repeated here. FromArgs itself would refuse the bare words "sign" and "pubkey"
// as unexpected arguments.
std::string TServerOptions::Usage()
{
    return R"(zelvo-refserver [options]
  --host ADDR              address to listen on (127.0.0.1)
  --port N                 port; 0 picks a free one (8080)
  --db FILE                SQLite file of the server (zelvo-refserver.db; :memory: for none)
  --demo                   seed a hotspot, eight ticket kinds and the demo operator
  --demo-user EMAIL        demo operator (demo@zelvo.example)
  --demo-password TEXT     demo operator's password (zelvo-demo)
  --cert FILE --key FILE   serve HTTPS with this certificate and key (PEM)
  --role app|sys|both      which server role to play (both)
  --platform-name NAME     answer of DSAdmin/GetPlatformName (Linux)
  --session-timeout SEC    idle time after which a protocol session expires (1200)
  --expire-after-requests N  a protocol session serves N requests, then expires
  --passphrase-window SEC  allowed clock difference for system sessions (15)
  --catalogue-limit N      the catalogue answers only the first N ticket kinds (-1: all)
  --updates-dir DIR        archives served under /updates/<name> and <name>.sig
  --sign-key FILE          Ed25519 key (PEM) that signs archives without a .sig file
  --offer-uid UID=ADDR     update offer for one serial uid
  --offer-suffix C=ADDR    update offer for serial uids ending in C
  --offer-all ADDR         update offer for every installation of the platform
  --offer-platform NAME    platform in the ".all" and suffix keys (Linux)
  --update-force, --update-confirm   flags of the offer
                           (an ADDR without "://" names a file of --updates-dir)
  --fault-delay MS         wait before every affected reply
  --fault-status N         affected calls fail with HTTP status N and {"error": text}
  --fault-text TEXT        text of that error
  --fault-malformed body|result   reply broken JSON
  --fault-result TEXT      the call runs, but its reply carries TEXT as its result
  --fault-scope NAME       restrict faults to a method or an operation identifier
  --fault-count N          faults apply to the next N affected calls only
  --fault-download-cut N   archives break off after N bytes
  --strict-wire            answer 400 to requests that deviate from the wire form
  --verbose                one line per request on stderr
Tools:
  zelvo-refserver sign --key FILE ARCHIVE...   writes ARCHIVE.sig (raw Ed25519 signature of the
                                               version word of the name, then the archive)
  zelvo-refserver pubkey --key FILE            prints the Base64 public key
)";
}

} // namespace zelvo::refserver
