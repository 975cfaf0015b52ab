// TStringTable: text files, text ranges and the log dump.

#include "OrvelClasses.h"
#include "OrvelUtils.h"

namespace zelvo {

void TStringTable::LoadFromFile(const QString& AFileName, bool AWithColumnNames)
{
    TStringList::LoadFromFile(AFileName);
    if (!AWithColumnNames)
        return;
    // Row 0 must be read into the columns before it is deleted; the rows behind it then move up by
    // one.
    DefineColumns(GetStrings(0));
    Delete(0);
}

void TStringTable::SaveToFile(const QString& AFileName, bool AWithColumnNames)
{
    if (!AWithColumnNames) {
        TStringList::SaveToFile(AFileName);
        return;
    }
    // The name line is a row only while the file is written.
    Insert(0, AColumns->DelimitedText());
    try {
        TStringList::SaveToFile(AFileName);
    } catch (...) {
        // The name line has to go on failure too, or it would remain as a data row.
        Delete(0);
        throw;
    }
    Delete(0);
}

TIntStr TStringTable::GetTextRange(int AStartRow, int AEndRow, bool /*AWithColumnNames: no effect*/) const
{
    TIntStr result;
    if (Count() == 0)
        return result;
    // A negative start stops at row 0: with 10 rows, -3 gives 7 and -20 gives 0.
    const int start = AStartRow < 0 ? qMax(0, Count() + AStartRow) : AStartRow;
    if (start >= Count() || AEndRow < 0)
        return result;
    // An end past the table is cut to the last row, so Int reports the row really reached.
    const int end = (AEndRow == 0 || AEndRow >= Count()) ? Count() - 1 : AEndRow;
    if (end < start)
        return result;
    QStringList rows;
    for (int i = start; i <= end; ++i)
        rows.append(GetStrings(i));
    result.Str = rows.join(QStringLiteral("\r\n"));
    result.Int = end;
    return result;
}

void TStringTable::Dump() const
{
    for (int i = 0; i < Count(); ++i)
        LogI(QString::number(i) + QStringLiteral("->") + GetStrings(i));
}

} // namespace zelvo
