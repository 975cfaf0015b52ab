/*
 * Keeps the server's records in one SQLite connection, and turns rows into plain structs that
 * callers own. The public data calls take the recursive lock FLock, prepare a short-lived
 * TStatement, bind values, step it and copy the columns out before the lock is released. Writes of
 * several rows are wrapped in begin and commit, with a rollback when something throws. Passwords
 * are hashed from a client digest, so an operator is added and logged in through the same digest
 * form. Helpers without a lock of their own, such as FindTicketLocked and Exec, rely on the
 * caller, or on construction, to keep the connection to themselves.
 */
#include "ServerStore.h"

#include "ServerCrypto.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sqlite3.h>
#include <stdexcept>

namespace zelvo::refserver {

namespace {

// Runs at each opening; "if not exists" keeps stored data, but also means that a column added here
// does not reach a file whose table exists already. The nocase columns make SQLite compare e-mails
// and codes without regard to ASCII case, in the unique rules as well: "ab1" and "AB1" clash
// within one hotspot. The ticket table declares no foreign keys, so BuyTickets checks the kind
// itself.
constexpr const char* KSchema = R"SQL(
create table if not exists hotspot(id integer primary key, name text not null);
create table if not exists operator(
  id integer primary key, email text not null unique collate nocase,
  salt text not null, hash text not null, iterations integer not null,
  hotspot_id integer not null references hotspot(id));
create table if not exists login(
  id integer primary key, operator_id integer not null references operator(id), created text not null);
create table if not exists ticket_kind(
  id integer primary key, hotspot_id integer not null references hotspot(id),
  preis text not null, minuten integer not null, bemerkung text);
create table if not exists ticket(
  id integer primary key, code text not null collate nocase,
  hotspot_id integer not null, kind_id integer not null, login_id integer not null,
  storno integer not null default 0, angelegt text not null, eingeloest text,
  storniert text, abschlags_id integer, unique(hotspot_id, code));
create table if not exists remote_log(
  id integer primary key, received text, serial text, time text, type text, text text, record text);
create table if not exists version_report(
  id integer primary key, received text, version text, time text, serial text, record text);
)SQL";

} // namespace

// Owns one prepared statement for the length of a scope. Callers declare it after the lock guard,
// so it is finalised before the lock is released. Bind indexes count from 1, column indexes from
// 0.
class TServerStore::TStatement
{
public:
    TStatement(sqlite3* ADb, const char* ASql) : FDb(ADb)
    {
        // The length -1 lets SQLite read up to the terminating zero. On failure FStmt stays null,
        // so nothing leaks although the destructor does not run after a throwing constructor.
        if (sqlite3_prepare_v2(ADb, ASql, -1, &FStmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(ADb));
    }
    ~TStatement() { sqlite3_finalize(FStmt); }
    // A copy would finalise the same handle a second time.
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& Bind(int AIndex, int64_t AValue)
    {
        sqlite3_bind_int64(FStmt, AIndex, AValue);
        return *this;
    }
    TStatement& Bind(int AIndex, const std::string& AValue)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as the result
        // of Now() may be gone before the statement is stepped.
        sqlite3_bind_text(FStmt, AIndex, AValue.data(), static_cast<int>(AValue.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // An empty optional becomes SQL null, while an empty string stays text of length zero; OptText
    // keeps the two apart when reading.
    TStatement& Bind(int AIndex, const std::optional<std::string>& AValue)
    {
        if (AValue)
            return Bind(AIndex, *AValue);
        sqlite3_bind_null(FStmt, AIndex);
        return *this;
    }

    // True while a row is available.
    bool Step()
    {
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw std::runtime_error(std::string("step: ") + sqlite3_errmsg(FDb));
    }
    // Runs a statement without rows; false on a constraint violation.
    bool Run()
    {
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_DONE)
            return true;
        // The low byte is the primary result code, so extended codes match too: 2067 for a unique
        // violation, and 2067 & 255 = 19, which is SQLITE_CONSTRAINT. Other failures throw.
        if ((rc & 0xff) == SQLITE_CONSTRAINT)
            return false;
        throw std::runtime_error(std::string("step: ") + sqlite3_errmsg(FDb));
    }

    // Needed before a statement that has been stepped is bound again, since SQLite refuses new
    // bindings until the reset. Clearing sets the old parameters to null, so no value carries over
    // from the previous round.
    void Reset()
    {
        sqlite3_reset(FStmt);
        sqlite3_clear_bindings(FStmt);
    }

    int64_t Int(int ACol) const { return sqlite3_column_int64(FStmt, ACol); }
    std::string Text(int ACol) const
    {
        // SQLite owns this buffer and may release it at the next step, reset or finalise, hence
        // the copy into a string. Null reads as an empty string; use OptText where the difference
        // matters.
        const auto* text = sqlite3_column_text(FStmt, ACol);
        return text ? reinterpret_cast<const char*>(text) : std::string();
    }
    std::optional<std::string> OptText(int ACol) const
    {
        if (sqlite3_column_type(FStmt, ACol) == SQLITE_NULL)
            return std::nullopt;
        return Text(ACol);
    }

private:
    // Borrowed from the store, and used for the error text only.
    sqlite3* FDb;
    sqlite3_stmt* FStmt = nullptr;
};

TServerStore::TServerStore(const std::string& AFileName)
{
    if (sqlite3_open_v2(AFileName.c_str(), &FDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle that holds the message and must be closed.
        // The text is copied first because closing frees it, and the close has to happen here
        // because the destructor will not run.
        const std::string message = FDb ? sqlite3_errmsg(FDb) : "out of memory";
        sqlite3_close(FDb);
        throw std::runtime_error("cannot open database " + AFileName + ": " + message);
    }
    // Waits up to 20 seconds for a lock held by another connection to the file before a statement
    // fails as busy.
    sqlite3_busy_timeout(FDb, 20000);
    // SQLite applies this setting per connection and ignores it inside a transaction, so it comes
    // right after opening and ahead of other work.
    Exec("pragma foreign_keys = on");
    Exec(KSchema);
}

TServerStore::~TServerStore()
{
    // Statements must be finalised by now, or SQLite refuses to close; TStatement objects live
    // only inside the store's calls, which ensures this.
    sqlite3_close(FDb);
}

void TServerStore::Exec(const char* ASql)
{
    char* error = nullptr;
    if (sqlite3_exec(FDb, ASql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is allocated by SQLite, so it is copied and then freed before the throw.
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("exec: " + message);
    }
}

std::string TServerStore::Now()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps the part below one second: 1234567 microseconds leave 234567. The format
    // pads it to six digits, so 42 prints as .000042.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06lld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long long>(micros));
    return text;
}

void TServerStore::SeedDemo(const std::string& AEmail, const std::string& APassword)
{
    // The Add calls below lock FLock again on this thread, which works because the mutex is
    // recursive; a plain mutex would block here.
    std::lock_guard lock(FLock);
    TStatement count(FDb, "select count(*) from hotspot");
    count.Step();
    if (count.Int(0) > 0)
        return;
    // All or nothing: a half-filled demo would leave a hotspot behind, and the count above would
    // then stop the next start from completing it.
    Exec("begin");
    try {
        const int64_t hotspot = AddHotspot("Zelvo Demo-Hotspot");
        AddTicketKind(hotspot, "1,50", 30, std::string("Kurz online"));
        AddTicketKind(hotspot, "2,50", 60, std::string("Standard"));
        AddTicketKind(hotspot, "3,59", 120, std::nullopt);
        // An empty remark, stored as text, next to the null remark of the kind before; TicketKinds
        // hands back both cases as they are.
        AddTicketKind(hotspot, "4,50", 180, std::string(""));
        AddTicketKind(hotspot, "9,90", 1440, std::string("Tagesticket"));
        AddTicketKind(hotspot, "19,90", 4320, std::string("3 Tage"));
        AddTicketKind(hotspot, "29,00", 10080, std::string("Wochenticket"));
        AddTicketKind(hotspot, "0,10", 1, std::string("Test"));
        AddOperator(AEmail, APassword, hotspot);
        Exec("commit");
    } catch (...) {
        Exec("rollback");
        throw;
    }
}

int64_t TServerStore::AddHotspot(const std::string& AName)
{
    std::lock_guard lock(FLock);
    TStatement insert(FDb, "insert into hotspot(name) values(?)");
    insert.Bind(1, AName).Run();
    // The id column is an alias of SQLite's rowid, so this is the new id. The value belongs to the
    // connection, so it must be read before the lock is released and another insert changes it.
    return sqlite3_last_insert_rowid(FDb);
}

int64_t TServerStore::AddOperator(const std::string& AEmail, const std::string& ATypedPassword,
                                  int64_t AHotspotId)
{
    // Login receives the client's digest, not the typed password, so the same digest is derived
    // here before salting and hashing. The hash is computed before this call takes the lock.
    const TPasswordHash hash = HashPassword(ClientPasswordDigest(ATypedPassword));
    std::lock_guard lock(FLock);
    TStatement insert(
        FDb, "insert into operator(email, salt, hash, iterations, hotspot_id) values(?, ?, ?, ?, ?)");
    if (!insert.Bind(1, AEmail)
             .Bind(2, hash.Salt)
             .Bind(3, hash.Hash)
             .Bind(4, hash.Iterations)
             .Bind(5, AHotspotId)
             .Run())
        throw std::runtime_error("operator " + AEmail + " exists already");
    return sqlite3_last_insert_rowid(FDb);
}

int64_t TServerStore::AddTicketKind(int64_t AHotspotId, const std::string& APreis, int AMinuten,
                                    const std::optional<std::string>& ABemerkung)
{
    std::lock_guard lock(FLock);
    TStatement insert(FDb,
                      "insert into ticket_kind(hotspot_id, preis, minuten, bemerkung) values(?, ?, ?, ?)");
    insert.Bind(1, AHotspotId).Bind(2, APreis).Bind(3, AMinuten).Bind(4, ABemerkung).Run();
    return sqlite3_last_insert_rowid(FDb);
}

std::optional<TLoginResult> TServerStore::Login(const std::string& AEmail, const std::string& AClientDigest)
{
    TLoginResult result;
    TPasswordHash stored;
    {
        // This inner block ends both the statement and the lock before the password check. What is
        // needed later has been copied into result and stored by then.
        std::lock_guard lock(FLock);
        TStatement select(FDb, "select o.id, o.salt, o.hash, o.iterations, h.id, h.name from operator o "
                               "join hotspot h on h.id = o.hotspot_id where o.email = ?");
        // An unknown e-mail gives the same empty answer as a wrong password further down.
        if (!select.Bind(1, AEmail).Step())
            return std::nullopt;
        result.OperatorId = select.Int(0);
        stored = {select.Text(1), select.Text(2), static_cast<int>(select.Int(3))};
        result.HotspotId = select.Int(4);
        result.HotspotName = select.Text(5);
    }
    // The slow hash runs outside the lock, so other calls are not held up.
    if (!VerifyPassword(AClientDigest, stored))
        return std::nullopt;
    // The lock is taken afresh for the login record, so the insert and the reading of its id stay
    // together.
    std::lock_guard lock(FLock);
    TStatement insert(FDb, "insert into login(operator_id, created) values(?, ?)");
    insert.Bind(1, result.OperatorId).Bind(2, Now()).Run();
    result.LoginId = sqlite3_last_insert_rowid(FDb);
    return result;
}

std::vector<TTicketKind> TServerStore::TicketKinds(int64_t AHotspotId)
{
    std::lock_guard lock(FLock);
    TStatement select(
        FDb, "select id, preis, minuten, bemerkung from ticket_kind where hotspot_id = ? order by id");
    select.Bind(1, AHotspotId);
    std::vector<TTicketKind> kinds;
    while (select.Step())
        kinds.push_back({select.Int(0), select.Text(1), static_cast<int>(select.Int(2)), select.OptText(3)});
    return kinds;
}

std::vector<std::string> TServerStore::BuyTickets(int64_t AHotspotId, int64_t AKindId, int ACount,
                                                  int64_t ALoginId)
{
    std::lock_guard lock(FLock);
    // Requires the kind to belong to this hotspot; an id from another hotspot is answered like an
    // unknown one, before a transaction has begun.
    TStatement kind(FDb, "select 1 from ticket_kind where id = ? and hotspot_id = ?");
    if (!kind.Bind(1, AKindId).Bind(2, AHotspotId).Step())
        throw TOperationError{"Fehler: Unbekannte Ticketart."};

    std::vector<std::string> codes;
    // One transaction for the whole purchase: if a later insert throws, the codes stored so far
    // vanish as well, and the caller gets none of them.
    Exec("begin");
    try {
        TStatement insert(
            FDb, "insert into ticket(code, hotspot_id, kind_id, login_id, angelegt) values(?, ?, ?, ?, ?)");
        // Counts stored codes, not draws: for three tickets with one clash the loop runs four
        // times. With a count of zero or less it is skipped and the result is empty.
        while (static_cast<int>(codes.size()) < ACount) {
            const std::string code = RandomTicketCode();
            insert.Reset();
            // A code taken already (unique per hotspot) simply draws again.
            if (insert.Bind(1, code)
                    .Bind(2, AHotspotId)
                    .Bind(3, AKindId)
                    .Bind(4, ALoginId)
                    .Bind(5, Now())
                    .Run())
                codes.push_back(code);
        }
        Exec("commit");
    } catch (...) {
        Exec("rollback");
        throw;
    }
    return codes;
}

// The caller must hold FLock. This lets CancelTicket update and read back under one lock, with no
// other call of this store in between.
std::optional<TTicket> TServerStore::FindTicketLocked(int64_t AHotspotId, const std::string& ACode)
{
    TStatement select(FDb, "select id, code, storno, angelegt, eingeloest, storniert from ticket "
                           "where hotspot_id = ? and code = ?");
    if (!select.Bind(1, AHotspotId).Bind(2, ACode).Step())
        return std::nullopt;
    return TTicket{select.Int(0),  select.Text(1),    static_cast<int>(select.Int(2)),
                   select.Text(3), select.OptText(4), select.OptText(5)};
}

std::optional<TTicket> TServerStore::FindTicket(int64_t AHotspotId, const std::string& ACode)
{
    std::lock_guard lock(FLock);
    return FindTicketLocked(AHotspotId, ACode);
}

std::optional<TTicket> TServerStore::CancelTicket(int64_t AHotspotId, const std::string& ACode)
{
    std::lock_guard lock(FLock);
    // The condition storno = 0 makes a repeat change no row, so the first time stays. The read
    // below then returns the stored state, or nothing for an unknown code.
    TStatement update(FDb, "update ticket set storno = 1, storniert = ? "
                           "where hotspot_id = ? and code = ? and storno = 0");
    update.Bind(1, Now()).Bind(2, AHotspotId).Bind(3, ACode).Run();
    return FindTicketLocked(AHotspotId, ACode);
}

bool TServerStore::RedeemTicket(const std::string& ACode)
{
    std::lock_guard lock(FLock);
    TStatement update(FDb, "update ticket set eingeloest = ? where code = ? and eingeloest is null");
    update.Bind(1, Now()).Bind(2, ACode).Run();
    // Counts the rows changed by the update just run, so it must be read under the same lock. Zero
    // means the code is unknown or was redeemed before.
    return sqlite3_changes(FDb) > 0;
}

// Received is taken from the record as the caller filled it; no time is set here.
void TServerStore::AddRemoteLog(const TRemoteLogRecord& ARecord)
{
    std::lock_guard lock(FLock);
    TStatement insert(
        FDb, "insert into remote_log(received, serial, time, type, text, record) values(?, ?, ?, ?, ?, ?)");
    insert.Bind(1, ARecord.Received)
        .Bind(2, ARecord.Serial)
        .Bind(3, ARecord.Time)
        .Bind(4, ARecord.Type)
        .Bind(5, ARecord.Text)
        .Bind(6, ARecord.Record)
        .Run();
}

void TServerStore::AddVersionReport(const TVersionReport& AReport)
{
    std::lock_guard lock(FLock);
    TStatement insert(
        FDb, "insert into version_report(received, version, time, serial, record) values(?, ?, ?, ?, ?)");
    insert.Bind(1, AReport.Received)
        .Bind(2, AReport.Version)
        .Bind(3, AReport.Time)
        .Bind(4, AReport.Serial)
        .Bind(5, AReport.Record)
        .Run();
}

std::vector<TRemoteLogRecord> TServerStore::RemoteLog()
{
    std::lock_guard lock(FLock);
    // Ordering by id returns the records in the order in which they were added, whatever their
    // time fields say.
    TStatement select(FDb, "select received, serial, time, type, text, record from remote_log order by id");
    std::vector<TRemoteLogRecord> records;
    while (select.Step())
        records.push_back(
            {select.Text(0), select.Text(1), select.Text(2), select.Text(3), select.Text(4), select.Text(5)});
    return records;
}

std::vector<TVersionReport> TServerStore::VersionReports()
{
    std::lock_guard lock(FLock);
    TStatement select(FDb, "select received, version, time, serial, record from version_report order by id");
    std::vector<TVersionReport> reports;
    while (select.Step())
        reports.push_back({select.Text(0), select.Text(1), select.Text(2), select.Text(3), select.Text(4)});
    return reports;
}

} // namespace zelvo::refserver
