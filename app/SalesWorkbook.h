#pragma once

// The day of the page "Verkäufe" as a workbook (.xlsx) that a spreadsheet opens by a double
// click, without the import dialog a CSV needs: every cell already has its type.

#include "SalesModel.h"

#include <QString>

namespace zelvo {

// Writes ADay to AFileName (replaced as a whole, or left as it was): a header row, one row per
// sale in the order of ADay with codes and other texts as text cells, date and time as such,
// counts as numbers and prices as numbers in euro, then the row "Gesamt" with the sum of the
// prices of the sold tickets and, when there are any, the row "Ergebnis unbekannt" with the
// purchases of unknown outcome, which are listed but not summed, as on the page. Raises Exception
// (ELibraryMissing without libxlsxwriter) when the file cannot be written.
void WriteSalesWorkbook(const TSalesDay& ADay, const QString& AFileName);

} // namespace zelvo
