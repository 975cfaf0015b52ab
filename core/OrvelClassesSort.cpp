// TStringTable: sorting by one column.

#include "OrvelClasses.h"
#include "OrvelClassesPrivate.h"
#include "OrvelUtils.h"

#include <algorithm>

namespace zelvo {

namespace {

// Ordinal comparison after folding a-z to upper case; no locale rules.
bool AsciiCaselessLess(const QString& A, const QString& B)
{
    const qsizetype n = qMin(A.size(), B.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t a = A.at(i).unicode();
        char16_t b = B.at(i).unicode();
        if (a >= u'a' && a <= u'z')
            a -= 32;
        if (b >= u'a' && b <= u'z')
            b -= 32;
        if (a != b)
            return a < b;
    }
    return A.size() < B.size();
}

} // namespace

void TStringTable::SortByColumn(int ACol, bool ATypeInteger, bool AAscending)
{
    if (Count() < 2)
        return;
    // Every key is read before anything moves, so a bad key leaves the table as it was.
    std::vector<TSortRecord> keys(Count());
    for (int i = 0; i < Count(); ++i) {
        TSortRecord& key = keys[i];
        key.SortLine = i;
        const QString cell = GetCell(i, ACol);
        if (!ATypeInteger)
            key.SortString = cell;
        else if (!Empty(cell))
            key.SortInteger = StrToIntStrict(cell);
    }
    if (ATypeInteger)
        std::sort(keys.begin(), keys.end(),
                  [](const TSortRecord& a, const TSortRecord& b) { return a.SortInteger < b.SortInteger; });
    else
        std::sort(keys.begin(), keys.end(), [](const TSortRecord& a, const TSortRecord& b) {
            return AsciiCaselessLess(a.SortString, b.SortString);
        });
    if (!AAscending)
        std::reverse(keys.begin(), keys.end());
    QStringList rows;
    rows.reserve(Count());
    for (const TSortRecord& key : keys)
        rows.append(GetStrings(key.SortLine));
    ReplaceAll(rows);
}

void TStringTable::SortByColumn(const QString& ACol, bool ATypeInteger, bool AAscending)
{
    SortByColumn(ColIndex(ACol), ATypeInteger, AAscending);
}

} // namespace zelvo
