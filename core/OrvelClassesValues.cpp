// TStringTable: values of name=value rows.

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelUtils.h"

namespace zelvo {

namespace {

// A following "name=value" entry: text before the first '=' that is a
// non-empty name without blanks.
bool IsEntryRow(const QString& ARow)
{
    // A missing '=' gives -1 and a leading one gives 0; neither is an entry. Codes up to 32 count
    // as blanks, so "a b=1" is a continuation line.
    const qsizetype p = ARow.indexOf(QLatin1Char('='));
    if (p <= 0)
        return false;
    for (qsizetype i = 0; i < p; ++i)
        if (ARow.at(i).unicode() <= 32)
            return false;
    return true;
}

} // namespace

QString TStringTable::GetValuesValue(const QString& Name) const
{
    return ExtractWord(1, GetValues(Name), QString(ColDelimiter()));
}

QString TStringTable::GetValuesMeta(const QString& Name) const
{
    return ExtractWord(2, GetValues(Name), QString(ColDelimiter()));
}

// Collects the value of the first row called Name plus the rows after it, up to the next entry.
// Rows "A=one", "two", "B=3" give "one" and "two" for A. An unknown name gives an empty string.
QString TStringTable::GetValuesMultiLine(const QString& Name) const
{
    ZASSERT(!Empty(Name));
    QStringList lines;
    bool found = false;
    for (int i = 0; i < Count(); ++i) {
        QString row = GetStrings(i);
        // Comment rows are skipped before the entry test, so a ";x=1" row does not end the value.
        if (TrimText(row).startsWith(QLatin1Char(';')))
            continue;
        if (!found) {
            const qsizetype p = row.indexOf(QLatin1Char('='));
            if (p < 0 || !SameText(row.left(p), Name))
                continue;
            found = true;
            row = row.mid(p + 1);
        } else if (IsEntryRow(row)) {
            break;
        }
        if (Empty(row))
            continue;
        if (TrimText(row).startsWith(QLatin1Char('/')))
            break;
        lines.append(row);
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace zelvo
