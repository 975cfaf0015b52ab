#pragma once

// Settings of the reference server. The command line ("--name value" or
// "--flag") and the inspection endpoint's configuration call go through the
// same setter, so every option can also change while the server runs.

#include <map>
#include <string>
#include <vector>

namespace zelvo::refserver {

// The update offered in the system session reply.
struct TUpdateOffer
{
    std::map<std::string, std::string> BySerialUid; // serial uid -> address
    std::map<std::string, std::string> BySuffix;    // last character of the serial uid -> address
    std::string All;                                // every installation of the platform
    std::string Platform = "Linux";
    bool Force = false;
    bool Confirm = false;
};

// Misbehaviour on demand for the reliability tests.
struct TFaults
{
    int DelayMs = 0;
    int ErrorStatus = 0; // non-zero: reply this status with {"error": ErrorText}
    std::string ErrorText = "Simulated server failure";
    std::string Malformed;      // "body": broken JSON envelope; "result": result text that is no JSON
    std::string Result;         // non-empty: the result text answered after the call has run
    std::string Scope;          // empty: every call; else a method name or an operation identifier
    int Count = 0;              // how many calls are affected; 0: until cleared
    long long DownloadCut = -1; // >= 0: archives break off after that many bytes
};

struct TServerOptions
{
    std::string Host = "127.0.0.1";
    int Port = 8080;
    std::string Database = "zelvo-refserver.db";
    bool Demo = false;
    std::string DemoUser = "demo@zelvo.example";
    std::string DemoPassword = "zelvo-demo";
    std::string CertFile;
    std::string KeyFile;
    std::string Role = "both"; // "app", "sys" or "both"
    std::string PlatformName = "Linux";
    double SessionTimeoutSec = 1200;
    int ExpireAfterRequests = 0; // non-zero: a protocol session serves that many requests
    int PassPhraseWindowSec = 15;
    int CatalogueLimit = -1; // >= 0: the catalogue answers only its first N ticket kinds
    std::string UpdatesDir;
    std::string SignKey;
    bool StrictWire = false;
    bool Verbose = false;
    TUpdateOffer Offer;
    TFaults Faults;

    // Applies one option by its long name without "--"; flags take "1"/"0"
    // (or no value). Throws std::invalid_argument for unknown names or bad values.
    void Set(const std::string& AName, const std::string& AValue);
    static bool IsFlag(const std::string& AName);
    // Options of a command line; the first element is the program.
    static TServerOptions FromArgs(const std::vector<std::string>& AArgs);
    static std::string Usage();
};

} // namespace zelvo::refserver
