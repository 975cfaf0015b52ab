// The sales journal against plain SQLite: the journal write of a 10-ticket
// purchase next to a prepared insert of the same rows in one transaction
// (goal: ratio at most 1.5), and loading a day of 10 000 sales into the page
// "Verkäufe" next to a plain SELECT that reads the same rows (goal: at most 3).
// Both run on a database built by the program's upgrade script.

#include "DataModuleU.h"
#include "OrvelDMUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "ProgramUnits.h"
#include "RatioReporter.h"
#include "Report.h"
#include "SalesJournal.h"
#include "SalesPage.h"
#include "SqliteDb.h"
#include "UnitInit.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <QTime>
#include <benchmark/benchmark.h>

using namespace zelvo;

namespace {

// Rows per round in both write benchmarks; a different number on one side would spoil their ratio.
constexpr int PurchaseTickets = 10;
constexpr int DaySales = 10000;
// A past day: the purchases measured above are sold today.
const QDate KDay = QDate::currentDate().addDays(-30);

// The round keeps codes apart within one call of a benchmark: round 3 sells "B3-0" to "B3-9". Each
// call counts from round 1 again.
QList<TSale> Purchase(int ARound)
{
    QList<TSale> sales;
    for (int i = 0; i < PurchaseTickets; ++i) {
        TSale sale;
        sale.Sold = TSalesJournal::Now();
        sale.HotspotId = QStringLiteral("7");
        sale.LogindataId = QStringLiteral("42");
        sale.KindKey = QStringLiteral("2");
        sale.Code = QStringLiteral("B%1-%2").arg(ARound).arg(i);
        sale.Minutes = 60;
        sale.Price = 25000;
        sales.append(sale);
    }
    return sales;
}

void BM_JournalWrite(benchmark::State& AState)
{
    int round = 0;
    for (auto _ : AState) {
        // Building the list is kept off the clock, so the time is that of the journal write alone.
        AState.PauseTiming();
        QList<TSale> sales = Purchase(++round);
        AState.ResumeTiming();
        TSalesJournal(*GetConn()).Write(sales);
    }
    AState.counters["tickets"] = PurchaseTickets;
}

void BM_PlainInsertBaseline(benchmark::State& AState)
{
    TSqliteConnection& conn = *GetConn();
    int round = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        const QList<TSale> sales = Purchase(++round);
        AState.ResumeTiming();
        // All ten rows share one transaction, so a round pays for a single commit.
        TSqliteTransaction transaction(conn);
        // Prepared once per purchase and reused for its ten rows. The positions bound below count
        // from 1 and follow this column list, so both must change together.
        TSqliteStatement insert(conn,
                                QStringLiteral("insert into sales_journal (sold, hotspot_id, logindata_id, "
                                               "kind_key, code, minutes, devices, price, print_state, "
                                               "reprints) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const TSale& sale : sales) {
            // SQLite refuses new values on a statement that has run and was not reset. On the
            // first row the call changes nothing.
            insert.Reset();
            insert.BindText(1, sale.Sold);
            insert.BindText(2, sale.HotspotId);
            insert.BindText(3, sale.LogindataId);
            insert.BindText(4, sale.KindKey);
            insert.BindText(5, sale.Code);
            insert.Bind(6, sale.Minutes);
            insert.Bind(7, sale.Devices);
            insert.Bind(8, sale.Price);
            insert.Bind(9, 0);
            insert.Bind(10, 0);
            insert.Execute();
        }
        // The commit is inside the timed part, since the wait for the disk belongs to the
        // comparison.
        transaction.Commit();
    }
    AState.counters["tickets"] = PurchaseTickets;
}

// 10 000 sales on the measured day, and some on the days around it.
void SeedDay()
{
    QList<TSale> sales;
    // The first 10000 sales fall on KDay. The other 200 alternate, odd numbers on the day before
    // and even ones on the day after, 100 each, so a load that ignores the day's limits gets the
    // wrong count.
    for (int i = 0; i < DaySales + 200; ++i) {
        const QDate day = i < DaySales ? KDay : KDay.addDays(i % 2 ? -1 : 1);
        // 10000 steps of 8640 ms make exactly one day: sale 0 is at midnight, sale 9999 at
        // 23:59:51.360. No time runs over into the next day.
        const int ms = (i % DaySales) * 8640;
        TSale sale;
        // Date and time are padded to fixed widths, so comparing the texts compares the moments;
        // the baseline's SELECT depends on that.
        sale.Sold =
            day.toString(Qt::ISODate) + u' ' + QTime::fromMSecsSinceStartOfDay(ms).toString(u"HH:mm:ss.zzz");
        sale.HotspotId = QStringLiteral("7");
        sale.LogindataId = QStringLiteral("42");
        sale.KindKey = QString::number(i % 8);
        sale.Code = QStringLiteral("K7Q%1-ZX").arg(i, 6, 10, QLatin1Char('0'));
        sale.Minutes = 30 * (1 + i % 8);
        sale.Price = 15000 + 10000 * (i % 8);
        // Cycles through the values 0 to 3, each of which must exist in TPrintState.
        sale.PrintState = static_cast<TPrintState>(i % 4);
        sale.Reprints = i % 3;
        sales.append(sale);
    }
    TSalesJournal(*GetConn()).Write(sales);
}

void BM_SalesPageLoad(benchmark::State& AState)
{
    // Both objects are handed to the page by address and are declared first, so they are destroyed
    // after it.
    Report ticketReport;
    QWidget busy;
    TfraSales page(&ticketReport, &busy);
    page.resize(977, 900);
    page.show();
    for (auto _ : AState) {
        page.ShowDay(KDay);
        // Guards the figure: loading fewer sales, or some of the neighbouring days, would not be
        // the work the baseline does.
        if (page.Day().Sales.size() != DaySales)
            AState.SkipWithError("the day did not load");
    }
    AState.counters["sales"] = DaySales;
}

void BM_PlainSelectBaseline(benchmark::State& AState)
{
    TSqliteConnection& conn = *GetConn();
    for (auto _ : AState) {
        // The range includes its start and excludes its end. The sale seeded at exactly midnight
        // of the following day is therefore left out.
        TSqliteStatement select(conn,
                                QStringLiteral("select id, sold, hotspot_id, logindata_id, kind_key, code, "
                                               "minutes, devices, price, print_state, reprints from "
                                               "sales_journal where sold >= ? and sold < ? "
                                               "order by sold desc, id desc"));
        select.BindText(1, KDay.toString(Qt::ISODate));
        select.BindText(2, KDay.addDays(1).toString(Qt::ISODate));
        int rows = 0;
        while (select.Step()) {
            // Each column is fetched as text, so the baseline pays for reading the values and not
            // just for stepping over rows.
            for (int c = 0; c < select.ColumnCount(); ++c)
                benchmark::DoNotOptimize(select.ColumnText(c));
            ++rows;
        }
        if (rows != DaySales)
            AState.SkipWithError("the day did not load");
    }
    AState.counters["sales"] = DaySales;
}

// Both wait for the disk (full sync), so their ratio is what the journal adds.
BENCHMARK(BM_JournalWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
// The names gain "/real_time", which main() has to repeat when it asks for the ratios.
BENCHMARK(BM_PlainInsertBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SalesPageLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSelectBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Its flags are read before the application object switches to the user's locale.
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    // Holds the files of this run and is removed when main() returns.
    QTemporaryDir temp;
    // The paths are pointed into the temporary folder before the units and the data module start.
    SetProgramLocation(
        {temp.filePath(QStringLiteral("zelvo")), temp.filePath(QStringLiteral("docs")), QStringList()});
    RegisterProgramUnits();
    InitUnits();
    Dm = new TDm();
    Dm->Init();
    // Runs once, after Dm->Init() and before the benchmarks. A second call would double the day's
    // sales, and both load checks would fail.
    SeedDay();

    zelvo::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With the goal of 1.5, 14 ms against 10 ms gives 1.40 and holds; 16 ms gives 1.60 and misses.
    reporter.PrintRatio("journal write of a 10-ticket purchase vs prepared insert",
                        "BM_JournalWrite/real_time", "BM_PlainInsertBaseline/real_time", 1.5);
    reporter.PrintRatio("sales page load of a day of 10000 sales vs plain SELECT",
                        "BM_SalesPageLoad/real_time", "BM_PlainSelectBaseline/real_time", 3.0);
    benchmark::Shutdown();

    // Dm comes before the units here, the reverse of the order in which they were set up.
    Fan(Dm);
    FinalizeUnits();
    return 0;
}
