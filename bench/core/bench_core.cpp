// String table speed, each figure next to a baseline measured in the same run:
// cell reads against plain row reads, column lookups against a whole-row
// search, and FromJson against a bare RapidJSON parse of the same reply.

#include "OrvelClasses.h"
#include "RatioReporter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <rapidjson/document.h>

using namespace zelvo;

namespace {

constexpr int JsonRows = 10000;

// Row i holds i as its id in column 0 and again in the remark, column 5, so no two rows are alike
// and a search has one match.
std::unique_ptr<TStringTable> MakeTable(int ARows)
{
    auto table = std::make_unique<TStringTable>("id|kind|minutes|price|devices|remark|created|state");
    for (int i = 0; i < ARows; ++i)
        table->Add(
            QStringLiteral("%1|Tagesticket|1440|5,50|2|Ticket Nummer %1|14.12.2026 12:00:00|ok").arg(i));
    return table;
}

// Builds the reply by hand as one array, with a comma before each object but the first; zero rows
// give "[]". The numbers stand unquoted, so the parser meets both strings and numbers.
QString MakeReply(int ARows)
{
    QString json = QStringLiteral("[");
    for (int i = 0; i < ARows; ++i) {
        if (i > 0)
            json += QLatin1Char(',');
        json += QStringLiteral(R"({"id":"%1","kind":"Tagesticket","minutes":1440,"price":5.5,)"
                               R"("devices":2,"remark":"Ticket Nummer %1","created":"2026-12-14 12:00:00"})")
                    .arg(i);
    }
    return json + QLatin1Char(']');
}

// The baseline of BM_GetCell. One iteration is a pass over the whole table, so the printed time is
// that of all its rows, not of one read.
void BM_RowText(benchmark::State& AState)
{
    const auto table = MakeTable(static_cast<int>(AState.range(0)));
    for (auto _ : AState)
        for (int i = 0; i < table->Count(); ++i)
            benchmark::DoNotOptimize(table->GetStrings(i));
}

void BM_GetCell(benchmark::State& AState)
{
    const auto table = MakeTable(static_cast<int>(AState.range(0)));
    // Repeated reads of a table: its cells were read once before.
    for (int i = 0; i < table->Count(); ++i)
        benchmark::DoNotOptimize(table->GetCell(i, 5));
    for (auto _ : AState)
        for (int i = 0; i < table->Count(); ++i)
            benchmark::DoNotOptimize(table->GetCell(i, 5));
}

void BM_IndexOfRow(benchmark::State& AState)
{
    const auto table = MakeTable(static_cast<int>(AState.range(0)));
    // The last row makes indexOf() compare all rows before it. ToStringList() is called inside the
    // timed loop, so its cost is part of this baseline.
    const QString last = table->GetStrings(table->Count() - 1);
    for (auto _ : AState)
        benchmark::DoNotOptimize(table->ToStringList().indexOf(last));
}

void BM_IndexOfByColumn(benchmark::State& AState)
{
    const auto table = MakeTable(static_cast<int>(AState.range(0)));
    // The id of the last row, "9999" for 10000 rows: the same row that BM_IndexOfRow looks for.
    const QString key = QString::number(table->Count() - 1);
    for (auto _ : AState)
        benchmark::DoNotOptimize(table->IndexOfByColumn(0, key));
}

void BM_RapidJsonParse(benchmark::State& AState)
{
    // Converted to UTF-8 before the timing starts, so the baseline is the parse alone.
    const QByteArray reply = MakeReply(JsonRows).toUtf8();
    for (auto _ : AState) {
        // A new document each time, so that its allocation and release are timed with the parse.
        rapidjson::Document document;
        // The flag keeps numbers as text: 5.5 is stored as "5.5" and no time goes into converting
        // it to a double.
        document.Parse<rapidjson::kParseNumbersAsStringsFlag>(reply.constData(), reply.size());
        benchmark::DoNotOptimize(document.IsArray());
    }
}

void BM_FromJson(benchmark::State& AState)
{
    const QString reply = MakeReply(JsonRows);
    // One table serves all iterations. The count checked below therefore also shows whether a call
    // replaces the rows: appending would leave 20000 after two iterations.
    TStringTable table;
    for (auto _ : AState)
        benchmark::DoNotOptimize(table.FromJson(QString(), reply));
    // An error here makes the reporter leave the run out, so the ratio prints as "-" instead of a
    // figure for a partial read.
    if (table.Count() != JsonRows)
        AState.SkipWithError("FromJson did not read every row");
}

// Each Arg becomes part of the benchmark's name, as in "BM_RowText/10000", and main() looks the
// times up by these names.
BENCHMARK(BM_RowText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetCell)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexOfRow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexOfByColumn)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RapidJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromJson)->Unit(benchmark::kMillisecond);

} // namespace

// Runs the benchmarks first and prints the ratios afterwards, since the reporter collects the
// times while they run. A benchmark left out by a filter on the command line costs only the ratios
// that need it.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    zelvo::TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // These must match the Arg values above; a size not run there has no figure.
    for (const char* rows : {"10000", "100000"}) {
        reporter.PrintRatio(std::string("GetCell vs plain row read, ") + rows + " rows",
                            std::string("BM_GetCell/") + rows, std::string("BM_RowText/") + rows, 3.0);
        reporter.PrintRatio(std::string("IndexOfByColumn vs QStringList::indexOf, ") + rows + " rows",
                            std::string("BM_IndexOfByColumn/") + rows, std::string("BM_IndexOfRow/") + rows,
                            3.0);
    }
    // The strictest goal: 12 ms against a bare parse of 10 ms is 1.20 and holds, 14 ms is 1.40 and
    // misses.
    reporter.PrintRatio("FromJson vs plain RapidJSON parse", "BM_FromJson", "BM_RapidJsonParse", 1.3);
    benchmark::Shutdown();
    return 0;
}
