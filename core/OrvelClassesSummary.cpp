// TStringTable: column totals and grouped totals.

#include "OrvelClasses.h"
#include "OrvelClassesPrivate.h"
#include "OrvelUtils.h"

namespace zelvo {

namespace {

const QString BarText = QStringLiteral("|");
const QString EqualsText = QStringLiteral("=");

// AFilter is "<column index>=<value>"; the row passes when that cell equals
// the value exactly. A column index that is not a number raises EConvertError.
bool PassesFilter(const TStringTable& ATable, int ARow, const QString& AFilter)
{
    if (AFilter.isEmpty())
        return true;
    const int col = StrToIntStrict(ExtractWord(1, AFilter, EqualsText));
    return ATable.GetCell(ARow, col) == ExtractWord(2, AFilter, EqualsText);
}

} // namespace

float TStringTable::Summary(int ASummaryCol, int AStartRow, const QString& AFilter) const
{
    float sum = 0;
    for (int i = AStartRow; i < Count(); ++i) {
        try {
            if (!PassesFilter(*this, i, AFilter))
                continue;
            const QString cell = GetCell(i, ASummaryCol);
            if (!cell.isEmpty())
                sum = static_cast<float>(sum + MyStrToFloat(cell));
        } catch (const std::exception&) {
            // A row that does not convert takes no part in the total.
        }
    }
    return sum;
}

int TStringTable::GroupSummary(int AGroupCol, int AValueCol, TStringTable& AResult) const
{
    return GroupSummary(AGroupCol, AValueCol, 0, QString(), AResult);
}

int TStringTable::GroupSummary(int AGroupCol, int AValueCol, int AStartRow, TStringTable& AResult) const
{
    return GroupSummary(AGroupCol, AValueCol, AStartRow, QString(), AResult);
}

int TStringTable::GroupSummary(int AGroupCol, int AValueCol, int AStartRow, const QString& AFilter,
                               TStringTable& AResult) const
{
    AResult.Clear();
    // Group keys parallel to the rows of AResult, looked up without regard to case.
    TStringList groups;
    for (int i = AStartRow; i < Count(); ++i) {
        if (!PassesFilter(*this, i, AFilter))
            continue;
        const QString group = GetCell(i, AGroupCol);
        if (group.isEmpty())
            continue;
        const int k = groups.IndexOf(group);
        if (k < 0) {
            groups.Add(group);
            AResult.Add(group + BarText + GetCell(i, AValueCol) + BarText + QStringLiteral("1"));
            continue;
        }
        try {
            const QString value = GetCell(i, AValueCol);
            if (value.isEmpty())
                continue;
            const QString row = AResult.GetStrings(k);
            const double sum = MyStrToFloat(value) + MyStrToFloat(ExtractWord(2, row, BarText));
            const int count = StrToIntStrict(ExtractWord(3, row, BarText)) + 1;
            AResult.SetStrings(k, ExtractWord(1, row, BarText) + BarText + MyFloatToStr(sum) + BarText +
                                      QString::number(count));
        } catch (const std::exception&) {
            // A value that does not convert is left out of its group.
        }
    }
    return -1;
}

} // namespace zelvo
