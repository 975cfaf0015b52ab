#pragma once

// The server's own data in one SQLite file: hotspots, operators (salted and
// hashed passwords), login records, ticket kinds, tickets, the remote log and
// the version reports. Every call is serialised; values are always bound.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace zelvo::refserver {

// A failure the operator sees as the operation's reply ("Fehler: ...").
struct TOperationError
{
    std::string Text;
};

struct TLoginResult
{
    int64_t OperatorId = 0;
    int64_t HotspotId = 0;
    std::string HotspotName;
    int64_t LoginId = 0;
};

struct TTicketKind
{
    int64_t Id = 0;
    std::string Preis;
    int Minuten = 0;
    std::optional<std::string> Bemerkung;
};

struct TTicket
{
    int64_t Id = 0;
    std::string Code;
    int Storno = 0;
    std::string Angelegt;
    std::optional<std::string> Eingeloest;
    std::optional<std::string> Storniert;
};

struct TRemoteLogRecord
{
    std::string Received;
    std::string Serial;
    std::string Time;
    std::string Type;
    std::string Text;
    std::string Record;
};

struct TVersionReport
{
    std::string Received;
    std::string Version;
    std::string Time;
    std::string Serial;
    std::string Record;
};

class TServerStore
{
public:
    // Opens (and creates) the file; ":memory:" keeps everything in memory.
    explicit TServerStore(const std::string& AFileName);
    ~TServerStore();
    TServerStore(const TServerStore&) = delete;
    TServerStore& operator=(const TServerStore&) = delete;

    // One hotspot, eight ticket kinds and one operator, unless a hotspot exists already.
    void SeedDemo(const std::string& AEmail, const std::string& APassword);

    int64_t AddHotspot(const std::string& AName);
    int64_t AddOperator(const std::string& AEmail, const std::string& ATypedPassword, int64_t AHotspotId);
    int64_t AddTicketKind(int64_t AHotspotId, const std::string& APreis, int AMinuten,
                          const std::optional<std::string>& ABemerkung);

    // A new login record when the e-mail (any case) and the client digest match.
    std::optional<TLoginResult> Login(const std::string& AEmail, const std::string& AClientDigest);

    std::vector<TTicketKind> TicketKinds(int64_t AHotspotId);
    // ACount fresh codes of the kind, which must belong to the hotspot.
    std::vector<std::string> BuyTickets(int64_t AHotspotId, int64_t AKindId, int ACount, int64_t ALoginId);
    // Codes compare without regard to case.
    std::optional<TTicket> FindTicket(int64_t AHotspotId, const std::string& ACode);
    // Marks the ticket cancelled (once; a second cancellation keeps the first time).
    std::optional<TTicket> CancelTicket(int64_t AHotspotId, const std::string& ACode);
    bool RedeemTicket(const std::string& ACode);

    void AddRemoteLog(const TRemoteLogRecord& ARecord);
    void AddVersionReport(const TVersionReport& AReport);
    std::vector<TRemoteLogRecord> RemoteLog();
    std::vector<TVersionReport> VersionReports();

    // "yyyy-mm-dd hh:nn:ss.zzzzzz", local time.
    static std::string Now();

private:
    class TStatement;

    void Exec(const char* ASql);
    std::optional<TTicket> FindTicketLocked(int64_t AHotspotId, const std::string& ACode);

    sqlite3* FDb = nullptr;
    std::recursive_mutex FLock;
};

} // namespace zelvo::refserver
