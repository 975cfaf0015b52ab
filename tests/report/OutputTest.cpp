/*
 * Checks what happens when a report leaves the program, on a printer or as a PDF file, and when
 * that has to fail. The fixture loads the template and registers three records but does not
 * prepare, so each test decides when prepare() runs. Printing and export both work on the pages
 * that the last prepare() left behind.
 */
#include "ReportError.h"
#include "ReportTestSupport.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

using namespace zelvo;

namespace {

class Output : public ::testing::Test
{
protected:
    void SetUp() override
    {
        report.loadFromResource(QStringLiteral("standardfr3"));
        report.addDataSet(&data);
    }

    Report report;
    test::TicketData data{3};
    QTemporaryDir dir;
};

TEST_F(Output, NothingPreparedIsAnErrorNotAnEmptyPrint)
{
    EXPECT_THROW(report.print(), EReportError);
    EXPECT_THROW(report.exportPdf(dir.filePath(QStringLiteral("a.pdf"))), EReportError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.pdf"))));
    // After clear() a prepare() succeeds but yields no pages, so having prepared is not enough for
    // print(): there must be pages too.
    report.clear();
    report.prepare();
    EXPECT_EQ(report.preparedPageCount(), 0);
    EXPECT_THROW(report.print(), EReportError);
}

TEST_F(Output, WithoutDefaultPrinterPrintingFailsWithAMessage)
{
    report.prepare();
    try {
        report.print();
        FAIL() << "printed without a printer";
    } catch (const EReportError& e) {
        EXPECT_EQ(e.message(), u"Report.Print: no default printer");
    }
}

TEST_F(Output, PrintsThePreparedPagesOnAGivenPrinter)
{
    report.prepare();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString fileName = dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(fileName);
    report.print(printer);
    const QString text = test::pdfText(fileName);
    for (int record = 0; record < 3; ++record)
        EXPECT_TRUE(text.contains(test::ticketCode(record))) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Seite 1 von 1"));
    EXPECT_NEAR(printer.pageLayout().fullRect(QPageLayout::Millimeter).width(), 210, 0.5);
}

TEST_F(Output, PdfExportToAnUnwritablePlaceThrows)
{
    report.prepare();
    EXPECT_THROW(report.exportPdf(QStringLiteral("/nonexistent/dir/tickets.pdf")), EReportError);
}

TEST_F(Output, PrepareDiscardsTheEarlierPages)
{
    // The report was given the address of data, so a new record count takes effect at the next
    // prepare() without registering the data set again.
    data.setRecordCount(10);
    report.prepare();
    ASSERT_EQ(report.preparedPageCount(), 2);
    auto earlier = report.preparedReport();
    data.setRecordCount(1);
    report.prepare();
    EXPECT_EQ(report.preparedPageCount(), 1);
    // A second run puts a new result in place instead of refilling the one handed out before.
    EXPECT_NE(report.preparedReport(), earlier);
}

} // namespace
