#pragma once

// What a print template must do for a sale: read the tickets through the data set
// "TicketDaten" and show every bought code.

#include <QString>
#include <QStringList>

namespace zelvo {

struct PreparedReport;
struct ReportTemplate;

// Empty when ATemplate prepares with one sample ticket and shows its code; otherwise what is
// wrong, in the operator's words (German), e.g. "die Datenquelle „TicketDaten“ hat kein Feld
// „Code“ (Objekt „Memo5“)".
QString TicketTemplateFault(const ReportTemplate& ATemplate);

// The codes of ACodes that no object of the prepared pages shows.
QStringList CodesNotShown(const PreparedReport& AReport, const QStringList& ACodes);

} // namespace zelvo
