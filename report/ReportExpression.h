#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <functional>

namespace zelvo {

class UserDataSet;

// A value the host hands to the report under a name, read as [Name]: a fixed text, or an
// expression text (such as "login?code=[TicketDaten."Ticketcode"]") expanded anew for every band.
struct ReportVariable
{
    QString text;
    bool isExpression = false;
};
using ReportVariables = QMap<QString, ReportVariable>;

// What the expressions of a memo can see while a page is prepared.
struct ExpressionContext
{
    QDateTime now;
    int page = 1; // 1-based
    int totalPages = 1;
    std::function<UserDataSet*(const QString& AName)> findDataSet;
    const ReportVariables* variables = nullptr;
};

// Replaces every [expression] of a memo text by its value: Date, Time, PAGE, PAGE#, TOTALPAGES,
// TOTALPAGES#, DataSet."Field" and the names of the context's variables (case-insensitive; a
// variable's expression may not name variables itself). Dates and times take ADisplayFormat when it is set.
// An unknown expression throws EReportError: a template with a misspelt field must not print empty tickets.
// A "[" without its "]" is plain text.
QString expandMemoText(const QString& AText, const QString& ADisplayFormat,
                       const ExpressionContext& AContext);

// Formats a date and time with a mask such as "dd.mm.yyyy" or "hh:nn:ss" (d, dd, ddd, dddd, m, mm,
// mmm, mmmm, yy, yyyy, h, hh, n, nn, s, ss, z, zzz; "m" after an hour means minutes; text in quotes
// is copied).
QString formatDateTime(const QString& AMask, const QDateTime& AValue);

} // namespace zelvo
