// The upgrade interpreter on a fresh in-memory database: numbered sections split at "<->",
// "$IfDef"/"$EndIf" blocks, "$...$" commands and the SQL of each section in one transaction.
// The script is compiled into the program, so a section header that is not a number may end the
// run with a failed assertion; everything else is an ordinary result or failure.

#include "FuzzSupport.h"
#include "OrvelDMUtils.h"
#include "SqliteDb.h"

#include <sqlite3.h>

using namespace zelvo;

namespace {

// Statements get a budget of virtual machine steps, so a recursive query ends the run quickly.
int StopRunaway(void* ASteps)
{
    return ++*static_cast<int*>(ASteps) > 500;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartUnits();
    sqlite3_hard_heap_limit64(64 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const QString script = fuzz::Utf8(AData, ASize);
    if (script.isEmpty())
        return 0;
    TSqliteConnection conn;
    conn.SetParam(QStringLiteral("Database"), QStringLiteral(":memory:"));
    sqlite3* db = conn.Handle();
    // No other database file may be opened: ATTACH and VACUUM INTO would write outside memory.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    int steps = 0;
    sqlite3_progress_handler(db, 1000, StopRunaway, &steps);
    try {
        UpgradeDatabase(&conn, script);
    } catch (const Exception&) {
    }
    fuzz::ClearLog();
    return 0;
}
