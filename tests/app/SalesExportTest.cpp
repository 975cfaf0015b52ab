// The day of the page "Verkäufe" as the office opens it: the CSV for tools and
// spreadsheets, with nothing from outside that a spreadsheet would evaluate, and the
// workbook, read back by openpyxl and opened by LibreOffice Calc.

#include "SalesExport.h"

#include "CsvReading.h"
#include "Exceptions.h"
#include "QrScan.h"
#include "SalesWorkbook.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace zelvo;
using namespace zelvo::test;

namespace {

TSale Sale(const QString& ACode, qint64 APrice, const QString& ATime = QStringLiteral("10:00:00.000"))
{
    TSale sale;
    sale.Sold = QStringLiteral("2026-12-14 ") + ATime;
    sale.Code = ACode;
    sale.KindKey = QStringLiteral("60");
    sale.Minutes = 60;
    sale.Price = APrice;
    sale.PrintState = TPrintState::Printed;
    return sale;
}

TSalesDay Day(const QList<TSale>& ASales)
{
    TSalesDay day;
    day.Day = QDate(2026, 12, 14);
    day.Sales = ASales;
    day.Sum();
    return day;
}

// The day the workbook tests write: codes a spreadsheet would take for numbers, a formula, a
// reprint and a refund; newest first, as the page holds them.
TSalesDay WorkbookDay()
{
    QList<TSale> sales{Sale(QStringLiteral("2E3456"), 25000, QStringLiteral("12:00:00.750")),
                       Sale(QStringLiteral("234567"), 35900, QStringLiteral("11:30:05.000")),
                       Sale(QString(), 25000, QStringLiteral("10:00:00.000")),
                       Sale(QStringLiteral("=1+2"), 25000, QStringLiteral("09:00:00.000")),
                       Sale(QStringLiteral("0012"), -15000, QStringLiteral("08:05:09.000"))};
    sales[1].Minutes = 120;
    sales[1].KindKey = QStringLiteral("120");
    sales[1].Reprints = 2;
    // A purchase whose reply never came: three tickets that may or may not be sold.
    sales[2].Outcome = TSaleOutcome::Unknown;
    sales[2].Tickets = 3;
    return Day(sales);
}

const QStringList KWorkbookHeader{"Datum",   "Uhrzeit", "Ticketcode",  "Ticketart",  "Minuten",
                                  "Geräte",  "Preis",   "Druckstatus", "Nachdrucke", "Ticketart-Schlüssel",
                                  "Hotspot", "Login"};

// The first sheet of AFileName as openpyxl reads it (xlsx_cells.py), through the system's Python,
// the one Debian's python3-openpyxl is installed for.
QJsonObject ReadWorkbook(const QString& AFileName)
{
    const QString script =
        qEnvironmentVariable("ZELVO_SOURCE_DIR") + QStringLiteral("/tests/app/xlsx_cells.py");
    return QJsonDocument::fromJson(
               ToolOutput(QStringLiteral("/usr/bin/python3"), {script, AFileName}).toUtf8())
        .object();
}

// A cell as LibreOffice Calc holds it: its type ("string", "float", "currency", "date", "time"),
// its value, its formula and the text it shows.
struct TCalcCell
{
    QString Type;
    QString Value;
    QString Formula;
    QString Shown;
};

// The rows of the first sheet of a flat OpenDocument spreadsheet, up to its last filled cell.
QList<QList<TCalcCell>> CalcRows(const QString& AFods)
{
    QFile file(AFods);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AFods.toStdString();
    QXmlStreamReader xml(&file);
    QList<QList<TCalcCell>> rows;
    while (!xml.atEnd() && !(xml.isEndElement() && xml.name() == u"table")) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"table-row") {
            rows.append(QList<TCalcCell>());
        } else if (xml.name() == u"table-cell" && !rows.isEmpty()) {
            const QXmlStreamAttributes a = xml.attributes();
            const auto attribute = [&](const char* AName) {
                return a.value(QLatin1String(AName)).toString();
            };
            TCalcCell cell{
                attribute("office:value-type"), attribute("office:value"), attribute("table:formula"), {}};
            for (const char* value : {"office:date-value", "office:time-value"})
                if (a.hasAttribute(QLatin1String(value)))
                    cell.Value = attribute(value);
            // Empty cells up to the sheet's last column come as one repeated cell: the row ends.
            const int repeated = std::max(1, attribute("table:number-columns-repeated").toInt());
            if (cell.Type.isEmpty() && repeated > 100)
                continue;
            for (int i = 0; i < repeated; ++i)
                rows.last().append(cell);
        } else if (xml.name() == u"p" && !rows.isEmpty() && !rows.last().isEmpty()) {
            rows.last().last().Shown = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

QList<QStringList> CsvRows(const TSalesDay& ADay)
{
    const QByteArray bytes = SalesCsv(ADay);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    return ParseCsv(QString::fromUtf8(bytes.mid(3)));
}

} // namespace

TEST(SalesCsv, TextFromOutsideThatBeginsLikeAFormulaGetsAnApostropheWhatTheProgramFormatsStays)
{
    // The code as the server sent it, and as the CSV must hold it.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("=HYPERLINK(\"http://x.example\";\"1\")"),
         QStringLiteral("'=HYPERLINK(\"http://x.example\";\"1\")")},
        {QStringLiteral("+49301234"), QStringLiteral("'+49301234")},
        {QStringLiteral("-2+3"), QStringLiteral("'-2+3")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QStringLiteral("\tX"), QStringLiteral("'\tX")},
        {QStringLiteral("\rX"), QStringLiteral("'\rX")},
        {QStringLiteral("2E3456"), QStringLiteral("2E3456")},
        {QStringLiteral("A=B-C"), QStringLiteral("A=B-C")},
        {QString(), QString()},
    };
    QList<TSale> sales;
    for (const auto& [code, expected] : cases)
        sales.append(Sale(code, 25000));
    // A refund the server booked as a negative price, and outside texts in the other columns.
    TSale refund = Sale(QStringLiteral("REFUND"), -15000);
    refund.KindKey = QStringLiteral("=1+1");
    refund.HotspotId = QStringLiteral("-7");
    refund.LogindataId = QStringLiteral("@login");
    sales.append(refund);

    const QList<QStringList> rows = CsvRows(Day(sales));
    ASSERT_EQ(rows.size(), cases.size() + 2);
    const QStringList& header = rows[0];
    const qsizetype code = header.indexOf(QStringLiteral("Ticketcode"));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first.toStdString());
        ASSERT_EQ(rows[i + 1].size(), header.size());
        EXPECT_EQ(rows[i + 1][code], cases[i].second);
        EXPECT_EQ(rows[i + 1][header.indexOf(QStringLiteral("Preis"))], QStringLiteral("2,50"));
    }
    const QStringList& last = rows.last();
    EXPECT_EQ(last[header.indexOf(QStringLiteral("Preis"))], QStringLiteral("-1,50"));
    EXPECT_EQ(last[header.indexOf(QStringLiteral("Ticketart-Schlüssel"))], QStringLiteral("'=1+1"));
    EXPECT_EQ(last[header.indexOf(QStringLiteral("Hotspot"))], QStringLiteral("'-7"));
    EXPECT_EQ(last[header.indexOf(QStringLiteral("Login"))], QStringLiteral("'@login"));
    EXPECT_EQ(last[header.indexOf(QStringLiteral("Ticketart"))], QStringLiteral("60 Minuten"));
    EXPECT_EQ(last[header.indexOf(QStringLiteral("Uhrzeit"))], QStringLiteral("10:00:00"));
}

TEST(SalesWorkbook, ReadsBackWithTypedCellsAHeaderAndTheSumOfThePrices)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Verkaeufe-2026-12-14.xlsx"));
    const TSalesDay day = WorkbookDay();
    WriteSalesWorkbook(day, file);

    const QJsonObject book = ReadWorkbook(file);
    EXPECT_EQ(book[u"title"].toString(), QStringLiteral("Verkäufe"));
    const QJsonArray rows = book[u"rows"].toArray();
    ASSERT_EQ(rows.size(), 1 + day.Sales.size() + 2) << QJsonDocument(book).toJson().toStdString();
    const auto cell = [&](qsizetype ARow, const char* AColumn) {
        return rows[ARow].toArray()[KWorkbookHeader.indexOf(QString::fromUtf8(AColumn))].toObject();
    };
    QStringList header;
    for (const QJsonValue& c : rows[0].toArray())
        header.append(c[u"value"].toString());
    EXPECT_EQ(header, KWorkbookHeader);

    for (qsizetype r = 1; r <= day.Sales.size(); ++r) {
        const TSale& sale = day.Sales[r - 1];
        SCOPED_TRACE(sale.Code.toStdString());
        // The code as a text, never a number nor a formula.
        EXPECT_EQ(cell(r, "Ticketcode")[u"type"].toString(), u"s");
        EXPECT_EQ(cell(r, "Ticketcode")[u"value"].toString(), SaleCodeText(sale));
        EXPECT_EQ(cell(r, "Datum")[u"class"].toString(), u"datetime");
        EXPECT_EQ(cell(r, "Datum")[u"value"].toString(), u"2026-12-14T00:00:00");
        EXPECT_EQ(cell(r, "Datum")[u"format"].toString(), u"dd.mm.yyyy");
        EXPECT_EQ(cell(r, "Uhrzeit")[u"class"].toString(), u"time");
        EXPECT_EQ(cell(r, "Uhrzeit")[u"value"].toString(), sale.Sold.mid(11, 8));
        EXPECT_EQ(cell(r, "Uhrzeit")[u"format"].toString(), u"hh:mm:ss");
        EXPECT_EQ(cell(r, "Preis")[u"type"].toString(), u"n");
        EXPECT_DOUBLE_EQ(cell(r, "Preis")[u"value"].toDouble(), double(SaleAmount(sale)) / 10000);
        EXPECT_TRUE(cell(r, "Preis")[u"format"].toString().contains(u'€'));
        EXPECT_EQ(cell(r, "Minuten")[u"value"].toInt(), sale.Minutes);
        EXPECT_EQ(cell(r, "Nachdrucke")[u"value"].toInt(), sale.Reprints);
        EXPECT_EQ(cell(r, "Ticketart")[u"value"].toString(), SaleKindText(sale));
    }
    // The sum of the sold tickets; the purchase of unknown outcome is listed apart, as on the page.
    const qsizetype sum = rows.size() - 2;
    EXPECT_EQ(cell(sum, "Datum")[u"value"].toString(), u"Gesamt");
    EXPECT_EQ(cell(sum, "Preis")[u"type"].toString(), u"f");
    EXPECT_EQ(cell(sum, "Preis")[u"value"].toString(), u"=SUMIF(H2:H6,\"<>beim Server prüfen\",G2:G6)");
    EXPECT_DOUBLE_EQ(cell(sum, "Preis")[u"cached"].toDouble(), 7.09);
    EXPECT_EQ(day.Total.Amount, 70900);
    EXPECT_EQ(cell(sum + 1, "Datum")[u"value"].toString(), u"Ergebnis unbekannt");
    EXPECT_EQ(cell(sum + 1, "Ticketart")[u"value"].toString(), SaleUnknownText(1, 3));

    // A day of sold tickets only sums its column.
    WriteSalesWorkbook(Day(day.Sales.mid(0, 2)), file);
    const QJsonArray sold = ReadWorkbook(file)[u"rows"].toArray();
    ASSERT_EQ(sold.size(), 4);
    EXPECT_EQ(sold[3].toArray()[6][u"value"].toString(), u"=SUM(G2:G3)");
    EXPECT_DOUBLE_EQ(sold[3].toArray()[6][u"cached"].toDouble(), 6.09);

    // A day without sales: the header and a sum of nothing.
    WriteSalesWorkbook(Day({}), file);
    const QJsonArray empty = ReadWorkbook(file)[u"rows"].toArray();
    ASSERT_EQ(empty.size(), 2);
    EXPECT_EQ(empty[1].toArray()[0][u"value"].toString(), u"Gesamt");
    EXPECT_EQ(empty[1].toArray()[6][u"type"].toString(), u"n");
    EXPECT_EQ(empty[1].toArray()[6][u"value"].toDouble(), 0);
}

TEST(SalesWorkbook, AFileThatCannotBeWrittenRaisesAndAnOlderOneStays)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Verkaeufe.xlsx"));
    {
        QFile older(file);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    // A code longer than a spreadsheet cell holds: the workbook fails and the file stays.
    EXPECT_THROW(WriteSalesWorkbook(Day({Sale(QString(40000, u'X'), 25000)}), file), Exception);
    QFile older(file);
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), "older");
    EXPECT_THROW(WriteSalesWorkbook(WorkbookDay(), dir.filePath(QStringLiteral("no/such/folder.xlsx"))),
                 Exception);
}

TEST(SalesWorkbook, LibreOfficeCalcOpensItWithTheCodesAsWrittenThePricesInEuroAndTheirSum)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Verkaeufe-2026-12-14.xlsx"));
    const TSalesDay day = WorkbookDay();
    WriteSalesWorkbook(day, file);

    // Calc as a German office opens the file, headless, with a profile of its own: it saves what
    // it read as a flat OpenDocument file, which names every cell's type beside what it shows.
    // The profile makes Calc compute every formula on load rather than show the values the file
    // holds, so the sum below is Calc's own.
    const QString profile = dir.filePath(QStringLiteral("profile"));
    ASSERT_TRUE(QDir().mkpath(profile + QStringLiteral("/user")));
    QFile settings(profile + QStringLiteral("/user/registrymodifications.xcu"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
)");
    settings.close();
    QProcess calc;
    calc.setProcessChannelMode(QProcess::MergedChannels);
    calc.start(QStringLiteral("libreoffice"),
               {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                QStringLiteral("fods"), QStringLiteral("--outdir"), dir.path(), file});
    ASSERT_TRUE(calc.waitForFinished(180000)) << "LibreOffice did not finish";
    ASSERT_EQ(calc.exitCode(), 0) << calc.readAll().toStdString();
    const QList<QList<TCalcCell>> rows = CalcRows(dir.filePath(QStringLiteral("Verkaeufe-2026-12-14.fods")));
    ASSERT_EQ(rows.size(), 1 + day.Sales.size() + 2);
    const auto cell = [&](qsizetype ARow, const char* AColumn) {
        const qsizetype c = KWorkbookHeader.indexOf(QString::fromUtf8(AColumn));
        return c < rows[ARow].size() ? rows[ARow][c] : TCalcCell();
    };
    const struct
    {
        QString code;
        QString price;
        QString time;
    } expected[] = {
        {QStringLiteral("2E3456"), QStringLiteral("2,50 €"), QStringLiteral("12:00:00")},
        {QStringLiteral("234567"), QStringLiteral("3,59 €"), QStringLiteral("11:30:05")},
        {QStringLiteral("Ergebnis unbekannt"), QStringLiteral("7,50 €"), QStringLiteral("10:00:00")},
        {QStringLiteral("=1+2"), QStringLiteral("2,50 €"), QStringLiteral("09:00:00")},
        {QStringLiteral("0012"), QStringLiteral("-1,50 €"), QStringLiteral("08:05:09")},
    };
    for (qsizetype r = 1; r <= day.Sales.size(); ++r) {
        const auto& e = expected[r - 1];
        SCOPED_TRACE(e.code.toStdString());
        EXPECT_EQ(cell(r, "Ticketcode").Type, u"string");
        EXPECT_EQ(cell(r, "Ticketcode").Shown, e.code);
        EXPECT_TRUE(cell(r, "Ticketcode").Formula.isEmpty());
        EXPECT_EQ(cell(r, "Preis").Type, u"currency");
        EXPECT_DOUBLE_EQ(cell(r, "Preis").Value.toDouble(), double(SaleAmount(day.Sales[r - 1])) / 10000);
        EXPECT_EQ(cell(r, "Preis").Shown, e.price);
        EXPECT_EQ(cell(r, "Datum").Type, u"date");
        EXPECT_EQ(cell(r, "Datum").Shown, u"14.12.2026");
        EXPECT_EQ(cell(r, "Uhrzeit").Type, u"time");
        EXPECT_EQ(cell(r, "Uhrzeit").Shown, e.time);
        EXPECT_EQ(cell(r, "Minuten").Type, u"float");
    }
    const qsizetype sum = rows.size() - 2;
    EXPECT_EQ(cell(sum, "Datum").Shown, u"Gesamt");
    EXPECT_EQ(cell(sum, "Preis").Formula, u"of:=SUMIF([.H2:.H6];\"<>beim Server prüfen\";[.G2:.G6])");
    EXPECT_EQ(cell(sum, "Preis").Type, u"currency");
    EXPECT_DOUBLE_EQ(cell(sum, "Preis").Value.toDouble(), 7.09);
    EXPECT_EQ(cell(sum, "Preis").Shown, u"7,09 €");
}
