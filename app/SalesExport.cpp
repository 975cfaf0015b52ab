/*
 * Turns one day of sales into CSV bytes or into a prepared list report, and builds the name of the
 * file for an export. Both outputs take their texts from the same sale helpers, so time, code and
 * kind read alike in each. The CSV is joined field by field, while the report pulls its cells
 * through a callback on the data set. Writing, showing or printing the result is left to the
 * caller.
 */
#include "SalesExport.h"

#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "Report.h"
#include "TicketAmount.h"
#include "UserDataSet.h"

#include <QDir>

namespace zelvo {

namespace {

// A field as spreadsheets read it: quoted when it holds the separator, a
// quote, a line end or blanks at its ends; inner quotes doubled.
QString CsvField(const QString& AValue)
{
    const bool quote = AValue.contains(u';') || AValue.contains(u'"') || AValue.contains(u'\n') ||
                       AValue.contains(u'\r') || AValue.trimmed().size() != AValue.size();
    if (!quote)
        return AValue;
    // The value is copied first because replace works in place. A field holding a"b leaves here as
    // "a""b".
    return QStringLiteral("\"") + QString(AValue).replace(u'"', QStringLiteral("\"\"")) +
           QStringLiteral("\"");
}

// A text that came from outside (a server, an operator) as a spreadsheet must show it: one that
// begins like a formula gets a leading apostrophe, so that no spreadsheet evaluates it. The
// numbers and texts the program formats itself stay as they are: a negative price is a number.
QString CsvText(const QString& AValue)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // The empty test must come first, since front() needs at least one character. The text =1+1
    // becomes '=1+1. This runs before CsvField, so the apostrophe ends up inside the quotes.
    return !AValue.isEmpty() && formulaStarts.contains(AValue.front()) ? u'\'' + AValue : AValue;
}

// "3,59": the amount as a number a German spreadsheet reads, no currency.
QString CsvAmount(qint64 AAmount)
{
    const QString text = SaleAmountText(AAmount);
    // Cuts the currency string and the one character before it: with the currency "€", "3,59 €"
    // has six characters and keeps four. A change to the ending of SaleAmountText has to be
    // followed here.
    return text.left(text.size() - GFormatSettings.CurrencyString.size() - 1);
}

const QString KDataSet = QStringLiteral("Verkaeufe");
// The order is shared by three places: the entries of KColumns, the cells of each row in
// PrepareSalesReport and the headings. A new field needs its column and a cell in every row, or
// the indexes run past the end.
const QStringList KFields{QStringLiteral("Zeit"), QStringLiteral("Ticketcode"), QStringLiteral("Art"),
                          QStringLiteral("Preis"), QStringLiteral("Druck")};

ReportObject Memo(const QString& AName, const QRectF& ARect, const QString& AText, double APoints,
                  bool ABold = false, Qt::Alignment AAlign = Qt::AlignLeft | Qt::AlignVCenter)
{
    ReportObject memo;
    memo.kind = ReportObject::Kind::Memo;
    memo.name = AName;
    memo.rect = ARect;
    memo.text = AText;
    memo.font.pointSize = APoints;
    memo.font.bold = ABold;
    memo.alignment = AAlign;
    return memo;
}

// Columns of the list in millimetres across the printable width of 190.
struct TColumn
{
    double Left;
    double Width;
    Qt::Alignment Align;
};
// Price ends at 152 and Druck starts at 154; the gap of 2 keeps right-aligned amounts off the
// left-aligned text beside them. The last column ends at 154 + 36 = 190.
const TColumn KColumns[] = {
    {0, 20, Qt::AlignLeft},    {20, 78, Qt::AlignLeft},  {98, 30, Qt::AlignLeft},
    {128, 24, Qt::AlignRight}, {154, 36, Qt::AlignLeft},
};

ReportTemplate SalesTemplate(const QDate& ADay)
{
    ReportTemplate t;
    ReportBand title;
    title.kind = ReportBand::Kind::ReportTitle;
    title.name = QStringLiteral("ReportTitle1");
    title.height = 22;
    title.objects.push_back(
        Memo(QStringLiteral("Title"), {0, 0, 190, 9},
             QStringLiteral("Verkäufe vom ") + ADay.toString(QStringLiteral("dd.MM.yyyy")), 16, true));
    for (int c = 0; c < KFields.size(); ++c) {
        ReportObject head =
            Memo(QStringLiteral("Head") + KFields[c], {KColumns[c].Left, 14, KColumns[c].Width, 6},
                 KFields[c], 9, true, KColumns[c].Align | Qt::AlignVCenter);
        head.frame = FrameBottom;
        title.objects.push_back(head);
    }
    t.bands.push_back(title);

    ReportBand data;
    data.kind = ReportBand::Kind::MasterData;
    data.name = QStringLiteral("MasterData1");
    data.top = 30;
    data.height = 6;
    data.dataSetName = KDataSet;
    // Each memo holds a placeholder instead of a value, for the first field [Verkaeufe."Zeit"].
    // The names in it must match the data set's name and fields set in PrepareSalesReport.
    for (int c = 0; c < KFields.size(); ++c)
        data.objects.push_back(Memo(QStringLiteral("Field") + KFields[c],
                                    {KColumns[c].Left, 0, KColumns[c].Width, 6},
                                    QStringLiteral("[%1.\"%2\"]").arg(KDataSet, KFields[c]), 9, false,
                                    KColumns[c].Align | Qt::AlignVCenter));
    t.bands.push_back(data);

    ReportBand footer;
    footer.kind = ReportBand::Kind::PageFooter;
    footer.name = QStringLiteral("PageFooter1");
    footer.top = 50;
    footer.height = 6;
    footer.objects.push_back(Memo(QStringLiteral("Page"), {0, 0, 190, 6},
                                  QStringLiteral("Seite [PAGE] von [TOTALPAGES#]"), 8, false,
                                  Qt::AlignRight | Qt::AlignVCenter));
    t.bands.push_back(footer);
    return t;
}

} // namespace

// A day without sales gives the heading line alone. The sums of the day are not written, so every
// line below the headings is one sale.
QByteArray SalesCsv(const TSalesDay& ADay)
{
    QString text = QStringLiteral("Datum;Uhrzeit;Ticketcode;Ticketart;Minuten;Geräte;Preis;Druckstatus;"
                                  "Nachdrucke;Ticketart-Schlüssel;Hotspot;Login\r\n");
    const QString day = ADay.Day.toString(QStringLiteral("dd.MM.yyyy"));
    for (const TSale& sale : ADay.Sales) {
        // The twelve values stand in the order of the twelve headings above; nothing checks this,
        // so change both together.
        const QStringList fields{day,
                                 SaleTimeText(sale),
                                 CsvText(SaleCodeText(sale)),
                                 SaleKindText(sale),
                                 QString::number(sale.Minutes),
                                 QString::number(sale.Devices),
                                 CsvAmount(SaleAmount(sale)),
                                 SalePrintStateText(sale),
                                 QString::number(sale.Reprints),
                                 CsvText(sale.KindKey),
                                 CsvText(sale.HotspotId),
                                 CsvText(sale.LogindataId)};
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                text += u';';
            text += CsvField(fields[i]);
        }
        text += QStringLiteral("\r\n");
    }
    // The byte order mark tells spreadsheets that the text is UTF-8; without it Excel may garble
    // the umlauts in the headings.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// The extension must bring its own dot. The ISO date puts the year first, so files sorted by name
// are also in order of days. The same day gives the same name again, and an existing file is not
// looked for.
QString SalesExportFile(const QDate& ADay, const QString& AExtension)
{
    return QDir(GetDocPath())
        .filePath(QStringLiteral("Verkaeufe-") + ADay.toString(Qt::ISODate) + AExtension);
}

void PrepareSalesReport(const TSalesDay& ADay, Report& AReport, UserDataSet& ADataSet)
{
    // The list, an empty line, then the sums.
    QList<QStringList> rows;
    for (const TSale& sale : ADay.Sales)
        rows.append({SaleTimeText(sale), SaleCodeText(sale), SaleKindText(sale),
                     SaleAmountText(SaleAmount(sale)), SalePrintStateText(sale)});
    // Five empty strings, not an empty list: the callback checks the record and the field but not
    // the length of the row.
    rows.append(QStringList(KFields.size()));
    for (const TSalesSum& kind : ADay.Kinds)
        rows.append(
            {QString(), kind.Kind, SaleCountText(kind.Count), SaleAmountText(kind.Amount), QString()});
    rows.append({QString(), QStringLiteral("Gesamt"), SaleCountText(ADay.Total.Count),
                 SaleAmountText(ADay.Total.Amount), QString()});
    if (ADay.Unknown > 0)
        rows.append({QString(), QStringLiteral("Ergebnis unbekannt"),
                     SaleUnknownText(ADay.Unknown, ADay.UnknownTickets), QString(),
                     QStringLiteral("beim Server prüfen")});

    ADataSet.setName(KDataSet);
    ADataSet.setFields(KFields);
    ADataSet.setRecordCount(int(rows.size()));
    // The rows are captured by value, because the callback can be asked again after this function
    // has returned and its local list is gone.
    ADataSet.setValueCallback([rows](const QString& AField, int ARecord) -> QVariant {
        const qsizetype c = KFields.indexOf(AField);
        return ARecord >= 0 && ARecord < rows.size() && c >= 0 ? rows[ARecord][c] : QString();
    });
    AReport.setReportTemplate(SalesTemplate(ADay.Day));
    // On a repeated call the data set is already registered and is only refilled, so pass the same
    // one each time. The report gets its address, so it must outlive the report's use of it.
    if (!AReport.findDataSet(KDataSet))
        AReport.addDataSet(&ADataSet);
    // Comes last, as it needs the template, the record count and the callback in place.
    AReport.prepare();
}

} // namespace zelvo
