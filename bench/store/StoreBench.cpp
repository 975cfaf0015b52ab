// The store's two write paths against plain prepared statements in one
// transaction on the same file: the log save of 10 000 lines and the save of
// 200 changed settings. The summary prints each as a ratio to its baseline.

#include "DataModuleU.h"
#include "OrvelClasses.h"
#include "OrvelDMUtils.h"
#include "OrvelFDUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "RatioReporter.h"
#include "SqliteDb.h"
#include "UnitInit.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

using namespace zelvo;

namespace {

constexpr int LogLines = 10000;
constexpr int Settings = 200;

// Points at the folder object that main owns, and main sets it before the benchmarks run. The
// database paths are built from it, so no benchmark may run earlier or after main's local is gone.
QTemporaryDir* GTemp = nullptr;

QStringList SampleLines()
{
    QStringList lines;
    for (int i = 0; i < LogLines; ++i)
        lines << QStringLiteral("12:00:00.%1 I Sample line %2 with 'quotes' and some text")
                     .arg(i % 1000)
                     .arg(i);
    return lines;
}

// The benchmark library may call a benchmark function several times while it looks for a suitable
// iteration count, so the file can already exist. The table is therefore created only if absent
// and then emptied. AName keeps the two log benchmarks in separate files.
void PrepareLogDb(TSqliteConnection& AConn, const QString& AName)
{
    AConn.SetParam(QStringLiteral("Database"), GTemp->filePath(AName));
    AConn.Exec(QStringLiteral("create table if not exists log (date DATE, text TEXT); delete from log;"));
}

void BM_LogSave(benchmark::State& AState)
{
    TSqliteConnection conn;
    PrepareLogDb(conn, QStringLiteral("logsave.db"));
    const QStringList lines = SampleLines();
    for (auto _ : AState) {
        // Emptying the table and refilling the in-memory log are kept off the clock. Without them,
        // later iterations would not start from the same state of 10000 lines and an empty table.
        AState.PauseTiming();
        conn.Exec(QStringLiteral("delete from log"));
        stLog->Clear();
        stLog->AsTable()->AddStrings(lines);
        stLog->SetTag(0);
        AState.ResumeTiming();
        LogSave(&conn, QString());
    }
    AState.counters["lines"] = LogLines;
}

void BM_BulkInsertBaseline(benchmark::State& AState)
{
    TSqliteConnection conn;
    PrepareLogDb(conn, QStringLiteral("bulk.db"));
    const QStringList lines = SampleLines();
    for (auto _ : AState) {
        AState.PauseTiming();
        conn.Exec(QStringLiteral("delete from log"));
        AState.ResumeTiming();
        // Opening the transaction, preparing the statement and committing all lie inside the timed
        // part, once per iteration. The 10000 inserts share that one commit; a commit for each row
        // would make the baseline far slower.
        TSqliteTransaction transaction(conn);
        TSqliteStatement insert(conn, QStringLiteral("insert into log (date, text) values (date(), ?)"));
        for (const QString& line : lines) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset has to come before the bind.
            insert.Reset();
            insert.BindText(1, line);
            insert.Execute();
        }
        transaction.Commit();
    }
    AState.counters["lines"] = LogLines;
}

void BM_SaveData(benchmark::State& AState)
{
    GLocalDatabase = TLocalDatabase::Create(GTemp->path(), QStringLiteral("savedata.db"));
    Dm = new TDm();
    Dm->Init();
    for (int i = 0; i < Settings; ++i)
        SetIni(QStringLiteral("bench.key.") + QString::number(i), i);
    // This first save takes the new keys out of the measurement: the timed saves below deal with
    // keys that have been set and saved before, only with other values.
    Dm->SaveData(false);
    int round = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        ++round;
        // Gives each key a value it did not have in the round before, so all 200 count as changed.
        // Key 5 starts at 5, then becomes 1005 in round 1 and 2005 in round 2.
        for (int i = 0; i < Settings; ++i)
            SetIni(QStringLiteral("bench.key.") + QString::number(i), round * 1000 + i);
        AState.ResumeTiming();
        Dm->SaveData(false);
    }
    // Settings still marked as changed after the last save mean that it did not go through, and
    // its time would be worthless, so the run is reported as an error.
    if (stIni->HasChanged())
        AState.SkipWithError("the save failed");
    Fan(Dm);
    AState.counters["settings"] = Settings;
}

// The same rows written as an upsert of prepared statements in one transaction.
void BM_UpsertBaseline(benchmark::State& AState)
{
    TSqliteConnection conn;
    conn.SetParam(QStringLiteral("Database"), GTemp->filePath(QStringLiteral("upsert.db")));
    conn.Exec(QStringLiteral(
        "create table if not exists ini (name TEXT, value TEXT default null, meta TEXT default "
        "null, primary key (name));"));
    int round = 0;
    for (auto _ : AState) {
        ++round;
        TSqliteTransaction transaction(conn);
        TSqliteStatement upsert(conn,
                                QStringLiteral("insert into ini (name, value, meta) values (?, ?, ?) "
                                               "on conflict (name) do update set value = excluded.value, "
                                               "meta = excluded.meta"));
        // That makes 237 rows in each iteration. On a new file the first iteration inserts them,
        // and later ones take the "on conflict" branch, because the table is not emptied in
        // between.
        for (int i = 0; i < Settings + 37; ++i) { // the program's own rows come on top of the changed ones
            upsert.Reset();
            upsert.BindText(1, QStringLiteral("bench.key.") + QString::number(i));
            upsert.BindText(2, QString::number(round * 1000 + i));
            upsert.BindText(3, QString());
            upsert.Execute();
        }
        transaction.Commit();
    }
    AState.counters["settings"] = Settings;
}

// Wall-clock time also counts waiting for the disk, which CPU time would leave out. UseRealTime
// also appends "/real_time" to the benchmark's name, and main looks the results up by that full
// name.
BENCHMARK(BM_LogSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BulkInsertBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveData)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpsertBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Its flags are read before the application object switches to the user's locale.
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    // Has to be set before the benchmarks run, since they take their file paths from it.
    GTemp = &temp;
    SetProgramLocation(
        {temp.filePath(QStringLiteral("zelvo")), temp.filePath(QStringLiteral("docs")), QStringList()});
    RegisterStoreUnits();
    InitUnits();

    zelvo::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered ones exactly, suffix included. Renaming a benchmark
    // function or dropping UseRealTime means changing these strings too.
    reporter.PrintRatio("LogSave of 10000 lines vs prepared bulk insert", "BM_LogSave/real_time",
                        "BM_BulkInsertBaseline/real_time", 1.1);
    reporter.PrintRatio("SaveData of 200 changed settings vs prepared upsert", "BM_SaveData/real_time",
                        "BM_UpsertBaseline/real_time");
    benchmark::Shutdown();

    FinalizeUnits();
    return 0;
}
