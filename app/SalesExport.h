#pragma once

// The day of the page "Verkäufe" as files for the office: a CSV table that
// German spreadsheets open as it is, and a PDF list through the report engine.

#include "SalesModel.h"

#include <QByteArray>
#include <QString>

namespace zelvo {

class Report;
class UserDataSet;

// ";"-separated, decimal comma, UTF-8 with a byte-order mark, CR LF line
// ends, a German header row, one row per sale in the order of ADay. A text from outside
// (code, kind key, hotspot, login) that begins like a formula starts with an apostrophe.
QByteArray SalesCsv(const TSalesDay& ADay);

// "Verkaeufe-2026-12-14" plus AExtension, in the documents folder.
QString SalesExportFile(const QDate& ADay, const QString& AExtension);

// Fills AReport with a list template over ADataSet ("Verkaeufe"): one line
// per sale, then the count and sum per kind and of the day. AReport is prepared.
void PrepareSalesReport(const TSalesDay& ADay, Report& AReport, UserDataSet& ADataSet);

} // namespace zelvo
