#pragma once

// The report of one shift, what an operator hands over with "Abmelden": the
// sales since the login per ticket kind and in total (count and sum, as the
// page "Verkäufe" counts them), the purchases whose outcome is unknown and
// the reprints, through a report template of its own for A4 or 80 mm roll
// paper, whichever the chosen ticket template uses.

#include "ReportExpression.h"
#include "SalesJournal.h"
#include "SalesModel.h"

namespace zelvo {

class Report;
class TSalesJournal;

struct TShiftReport
{
    TShift Shift;
    QString HotspotName;
    // The shift's sales, summed, with its purchases of unknown outcome.
    TSalesDay Sales;
    // Tickets put on paper again during the shift.
    int Reprints = 0;
};

// Reads the shift AShift (an empty end: up to now) from AJournal.
TShiftReport LoadShiftReport(TSalesJournal& AJournal, const TShift& AShift, const QString& AHotspotName);

// "14.12.2026 06:00:00" of a journal time stamp.
QString ShiftTimeText(const QString& AStamp);

// What the shift templates read: [Bediener], [Hotspot], [Beginn], [Ende], [Arten], [Anzahlen],
// [Betraege] (one line per kind), [GesamtAnzahl], [GesamtBetrag], [Unbekannt], [Nachdrucke] and [Gedruckt]
// (now).
ReportVariables ShiftReportVariables(const TShiftReport& AReport);

// "shiftrollfr3" when the chosen ticket template is the 80 mm roll's, else "shiftfr3" (A4).
QString ShiftReportResource();

// Loads the shift template into AReport and prepares it for AShift.
void PrepareShiftReport(const TShiftReport& AShift, Report& AReport);

// "Schicht-2026-12-14-0600" plus AExtension, in the documents folder.
QString ShiftExportFile(const TShift& AShift, const QString& AExtension);

} // namespace zelvo
