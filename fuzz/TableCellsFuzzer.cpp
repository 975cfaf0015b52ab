// Splitting rows into cells: column names as DefineColumns reads them (quoted names included),
// and rows of a table with a delimiter other than "|", whose cells are quoted where needed.
// A cell written with SetCell reads back unchanged, and the row's other cells stay as they were.

#include "FuzzSupport.h"
#include "OrvelClasses.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace zelvo;

namespace {

QString Text(FuzzedDataProvider& AInput, size_t AMax)
{
    return QString::fromStdString(AInput.ConsumeRandomLengthString(AMax));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartUnits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    FuzzedDataProvider input(AData, ASize);
    TStringTable table;
    table.DefineColumns(Text(input, 200));
    for (int i = 0; i < table.Columns().Count(); ++i) {
        table.ColIndex(table.ColName(i));
        // Without DefineTypes there is no type to read: a list index error.
        fuzz::Tolerate([&] { table.ColType(table.ColName(i)); });
    }
    table.DefineColumns(table.Columns().DelimitedText());

    static const char delimiters[] = {';', ',', '\t', ' ', '|', '~', ':'};
    table.SetColDelimiter(QLatin1Char(input.PickValueInArray(delimiters)));
    const int rows = input.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < rows; ++i)
        table.Add(Text(input, 200));
    table.ColCount();

    while (input.remaining_bytes() > 0) {
        const int row = input.ConsumeIntegralInRange(0, rows - 1);
        const int col = input.ConsumeIntegralInRange(-2, 8);
        if (!input.ConsumeBool()) {
            fuzz::Tolerate([&] { table.GetCell(row, col); });
            continue;
        }
        const QString value = Text(input, 40);
        if (col < 0 || col >= table.ColCount())
            continue;
        QStringList before;
        for (int c = 0; c < table.ColCount(); ++c)
            before << table.GetCell(row, c);
        // A "|" row cannot hold a cell with "|" in it, nor a row delimiter.
        if (table.ColDelimiter() == QLatin1Char('|') && value.contains(QLatin1Char('|')))
            continue;
        table.SetCell(row, col, value);
        if (table.GetCell(row, col) != value)
            __builtin_trap();
        for (int c = 0; c < before.size(); ++c)
            if (c != col && table.GetCell(row, c) != before.at(c))
                __builtin_trap();
    }
    return 0;
}
