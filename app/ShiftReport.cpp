/*
 * Gathers the figures of one shift from the journal and hands them as named texts to a report
 * template. LoadShiftReport fills TShiftReport, ShiftReportVariables words it, and
 * PrepareShiftReport joins that with the template from ShiftReportResource. The counting and
 * wording of sales come from SalesModel, so changes there show in this report too.
 */
#include "ShiftReport.h"

#include "OrvelFileUtils.h"
#include "Report.h"
#include "TicketTemplate.h"

#include <QDateTime>
#include <QDir>

namespace zelvo {

namespace {

ReportVariable Fixed(const QString& AText)
{
    return {AText, false};
}

} // namespace

TShiftReport LoadShiftReport(TSalesJournal& AJournal, const TShift& AShift, const QString& AHotspotName)
{
    TShiftReport report;
    report.Shift = AShift;
    report.HotspotName = AHotspotName;
    // A shift that runs past midnight counts under the day it started.
    report.Sales.Day = QDateTime::fromString(AShift.Started.left(10), Qt::ISODate).date();
    report.Sales.Sales = AJournal.LoadRange(AShift.Started, AShift.Ended);
    // Has to follow the loading, or kinds and totals stay empty. Sum walks the list from its end,
    // so the kinds come in order of first sale only if the list is newest first.
    report.Sales.Sum();
    // Counted from the reprints in the shift's range, not from the Reprints fields of the sales
    // above, which cover only tickets sold in that range.
    report.Reprints = int(AJournal.LoadReprints(AShift.Started, AShift.Ended).size());
    return report;
}

QString ShiftTimeText(const QString& AStamp)
{
    // 19 characters reach up to the seconds; a shorter stamp, also an empty one, is returned
    // unchanged.
    if (AStamp.size() < 19)
        return AStamp;
    return AStamp.mid(8, 2) + u'.' + AStamp.mid(5, 2) + u'.' + AStamp.left(4) + u' ' + AStamp.mid(11, 8);
}

ReportVariables ShiftReportVariables(const TShiftReport& AReport)
{
    QStringList kinds, counts, amounts;
    for (const TSalesSum& kind : AReport.Sales.Kinds) {
        kinds.append(kind.Kind);
        counts.append(SaleCountText(kind.Count));
        amounts.append(SaleAmountText(kind.Amount));
    }
    // A shift still open has no end yet and is shown as ending now.
    const QString ended = AReport.Shift.Ended.isEmpty() ? TSalesJournal::Now() : AReport.Shift.Ended;
    return {
        {QStringLiteral("Bediener"), Fixed(AReport.Shift.User)},
        {QStringLiteral("Hotspot"), Fixed(AReport.HotspotName)},
        {QStringLiteral("Beginn"), Fixed(ShiftTimeText(AReport.Shift.Started))},
        {QStringLiteral("Ende"), Fixed(ShiftTimeText(ended))},
        {QStringLiteral("Arten"), Fixed(kinds.join(u'\n'))},
        {QStringLiteral("Anzahlen"), Fixed(counts.join(u'\n'))},
        {QStringLiteral("Betraege"), Fixed(amounts.join(u'\n'))},
        {QStringLiteral("GesamtAnzahl"), Fixed(SaleCountText(AReport.Sales.Total.Count))},
        {QStringLiteral("GesamtBetrag"), Fixed(SaleAmountText(AReport.Sales.Total.Amount))},
        {QStringLiteral("Unbekannt"),
         Fixed(SaleUnknownText(AReport.Sales.Unknown, AReport.Sales.UnknownTickets))},
        {QStringLiteral("Nachdrucke"), Fixed(SaleCountText(AReport.Reprints))},
        {QStringLiteral("Gedruckt"), Fixed(ShiftTimeText(TSalesJournal::Now()))},
    };
}

QString ShiftReportResource()
{
    return ChosenBuiltInTemplate() == QLatin1String("rollfr3") ? QStringLiteral("shiftrollfr3")
                                                               : QStringLiteral("shiftfr3");
}

void PrepareShiftReport(const TShiftReport& AShift, Report& AReport)
{
    AReport.loadFromResource(ShiftReportResource());
    // Variables are set before prepare, which builds the pages from them and the loaded template.
    AReport.setVariables(ShiftReportVariables(AShift));
    AReport.prepare();
}

// The time goes in without its colon, which Windows does not allow in file names.
QString ShiftExportFile(const TShift& AShift, const QString& AExtension)
{
    // "2026-12-14 06:00:00.000" → "2026-12-14-0600"
    const QString stamp =
        AShift.Started.left(10) + u'-' + AShift.Started.mid(11, 2) + AShift.Started.mid(14, 2);
    return QDir(GetDocPath()).filePath(QStringLiteral("Schicht-") + stamp + AExtension);
}

} // namespace zelvo
