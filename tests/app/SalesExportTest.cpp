// The day of the page "Verkäufe" as the office opens it: the CSV for tools and
// spreadsheets, with nothing from outside that a spreadsheet would evaluate.

#include "SalesExport.h"

#include "CsvReading.h"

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
