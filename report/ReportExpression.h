#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace zelvo {

class UserDataSet;

// What the expressions of a memo can see while a page is prepared.
struct ExpressionContext
{
    QDateTime now;
    int page = 1; // 1-based
    int totalPages = 1;
    std::function<UserDataSet*(const QString& AName)> findDataSet;
};

// Replaces every [expression] of a memo text by its value: Date, Time, PAGE, PAGE#, TOTALPAGES,
// TOTALPAGES# and DataSet."Field". Dates and times take ADisplayFormat when it is set. An unknown
// expression throws EReportError: a template with a misspelt field must not print empty tickets.
// A "[" without its "]" is plain text.
QString expandMemoText(const QString& AText, const QString& ADisplayFormat,
                       const ExpressionContext& AContext);

// Formats a date and time with a mask such as "dd.mm.yyyy" or "hh:nn:ss" (d, dd, ddd, dddd, m, mm,
// mmm, mmmm, yy, yyyy, h, hh, n, nn, s, ss, z, zzz; "m" after an hour means minutes; text in quotes
// is copied).
QString formatDateTime(const QString& AMask, const QDateTime& AValue);

} // namespace zelvo
