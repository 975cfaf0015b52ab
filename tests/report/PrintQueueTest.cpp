// Printing on real CUPS queues: the cups-pdf queue and queues made from the PPDs of real laser
// printer models, with unprintable margins and (on the HP) no custom page sizes. The document
// each queue spools carries every ticket code where the template puts it on paper.

#include "PrivateCups.h"
#include "ReportError.h"
#include "ReportTestSupport.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <iostream>
#include <memory>

using namespace zelvo;

namespace {

class PrintQueues : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        try {
            Cups = std::make_unique<test::TPrivateCups>(
                QStringList{test::KPpdHpColorLaserJet, test::KPpdFujiXeroxDocuPrint});
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
        }
    }
    static void TearDownTestSuite() { Cups.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(Cups) << "CUPS is not running";
        report.addDataSet(&data);
        jobsBefore = int(Cups->Documents().size());
    }

    // The documents of the jobs this test printed, once ACount have come out.
    QStringList waitForJobs(int ACount) const
    {
        return Cups->WaitForDocuments(jobsBefore + ACount).mid(jobsBefore);
    }

    void print(const QString& AQueue)
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(AQueue);
        ASSERT_FALSE(info.isNull()) << AQueue.toStdString();
        QPrinter printer(info, QPrinter::HighResolution);
        report.print(printer);
    }

    // Every code of the prepared report stands in ADocument where its memo puts it on paper
    // (the memo's corner plus the text's gap of 0.5 x 0.25 mm), within a millimetre.
    void expectCodesInPlace(const QString& ADocument, const QString& AQueue) const
    {
        const auto words = test::pdfWords(ADocument, 1);
        int found = 0;
        for (const ReportObject& object : report.preparedReport()->pages.at(0).objects) {
            if (!object.text.startsWith(u"TC"))
                continue;
            const auto word = std::find_if(words.begin(), words.end(),
                                           [&](const test::PdfWord& w) { return w.text == object.text; });
            ASSERT_NE(word, words.end()) << object.text.toStdString() << " not on " << AQueue.toStdString();
            EXPECT_NEAR(word->rect.left(), object.rect.left() + 0.5, 1.0) << AQueue.toStdString();
            EXPECT_NEAR(word->rect.top(), object.rect.top() + 0.25, 1.0) << AQueue.toStdString();
            ++found;
        }
        EXPECT_EQ(found, data.recordCount()) << AQueue.toStdString();
    }

    static std::unique_ptr<test::TPrivateCups> Cups;
    Report report;
    test::TicketData data{3};
    int jobsBefore = 0;
};

std::unique_ptr<test::TPrivateCups> PrintQueues::Cups;

// The page size of a PDF's first page in millimetres.
QSizeF pdfPageSize(const QString& AFileName)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {AFileName});
    pdfinfo.waitForFinished(10000);
    const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"));
    const auto match = size.match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) * 25.4 / 72
                            : QSizeF();
}

TEST_F(PrintQueues, EveryQueuePrintsTheStandardTicketsAtTheirPlaceOnA4)
{
    report.loadFromResource(QStringLiteral("standardfr3"));
    report.prepare();
    // The default printer first: the HP, whose own default paper is Letter.
    report.print();
    const QStringList queues = Cups->Queues();
    ASSERT_EQ(queues.size(), 3);
    for (const QString& queue : {queues[0], queues[2]})
        print(queue);

    const QStringList documents = waitForJobs(3);
    ASSERT_EQ(documents.size(), 3);
    const QStringList printedOn = {queues[1], queues[0], queues[2]};
    for (int i = 0; i < 3; ++i) {
        const QSizeF page = pdfPageSize(documents[i]);
        EXPECT_NEAR(page.width(), 210, 1) << printedOn[i].toStdString();
        EXPECT_NEAR(page.height(), 297, 1) << printedOn[i].toStdString();
        expectCodesInPlace(documents[i], printedOn[i]);
    }
}

TEST_F(PrintQueues, APageTheLaserPrinterLacksGoesOnItsNearestPageFromThePaperCorner)
{
    // A receipt of 80 x 200 mm: the Fuji takes it as a custom size, the HP has no such page.
    ReportTemplate receipt;
    receipt.page.width = 80;
    receipt.page.height = 200;
    ReportObject code;
    code.name = QStringLiteral("Code");
    code.rect = QRectF(8, 14, 50, 8);
    code.text = QStringLiteral("[TicketDaten.\"Ticketcode\"]");
    code.font.pointSize = 16;
    receipt.bands.push_back(
        {ReportBand::Kind::MasterData, QStringLiteral("Data"), 0, 20, QStringLiteral("TicketDaten"), {code}});
    report.setReportTemplate(receipt);
    report.prepare();

    const QStringList queues = Cups->Queues();
    ASSERT_EQ(queues.size(), 3);
    print(queues[1]);
    print(queues[2]);
    const QStringList documents = waitForJobs(2);
    ASSERT_EQ(documents.size(), 2);

    // The HP's nearest page is Monarch (98 x 191 mm); nothing moves against the paper's corner.
    const QSizeF nearest = pdfPageSize(documents[0]);
    EXPECT_NEAR(nearest.width(), 98.4, 1);
    EXPECT_NEAR(nearest.height(), 190.5, 1);
    expectCodesInPlace(documents[0], queues[1]);

    const QSizeF custom = pdfPageSize(documents[1]);
    EXPECT_NEAR(custom.width(), 80, 1);
    EXPECT_NEAR(custom.height(), 200, 1);
    expectCodesInPlace(documents[1], queues[2]);
}

// A queue that is stopped or rejects jobs would keep or drop the tickets; the print is refused
// with the printer's name and nothing is spooled. Once the queue takes jobs again, they print.
TEST_F(PrintQueues, AQueueThatDoesNotTakeJobsIsNamedAndGetsNothing)
{
    report.loadFromResource(QStringLiteral("standardfr3"));
    report.prepare();
    const QString queue = Cups->Queues().value(2);
    ASSERT_FALSE(queue.isEmpty());
    const auto lpadmin = [&queue](const char* ACommand) {
        QProcess tool;
        tool.start(QString::fromLatin1(ACommand), {queue});
        ASSERT_TRUE(tool.waitForFinished(10000));
        ASSERT_EQ(tool.exitCode(), 0) << ACommand << ": " << tool.readAllStandardError().toStdString();
    };
    const struct
    {
        const char* Stop;
        const char* Start;
        const char* Log;
        const char* Operator;
    } cases[] = {
        {"cupsreject", "cupsaccept", "does not accept jobs", "nimmt keine Aufträge an."},
        {"cupsdisable", "cupsenable", "is stopped", "ist angehalten."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stop);
        lpadmin(c.Stop);
        try {
            print(queue);
            ADD_FAILURE() << "the print was taken";
        } catch (const EPrinterRefusal& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.Log))) << e.message().toStdString();
            EXPECT_EQ(e.operatorText(),
                      QStringLiteral("Der Drucker „%1“ ").arg(queue) + QString::fromUtf8(c.Operator));
        }
        lpadmin(c.Start);
    }
    EXPECT_EQ(Cups->Documents().size(), jobsBefore);

    print(queue);
    EXPECT_EQ(waitForJobs(1).size(), 1);
}

// A receipt printer of 80 mm roll paper (our own PPD: custom page lengths, margins of 2 mm) is
// the default printer: the roll template gives it one page per ticket, each as long as a ticket.
class RollPrinter : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        try {
            Cups = std::make_unique<test::TPrivateCups>(
                QStringList{qEnvironmentVariable("ZELVO_SOURCE_DIR") +
                            QStringLiteral("/tests/report/fixtures/Zelvo-Roll80.ppd")});
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
        }
    }
    static void TearDownTestSuite() { Cups.reset(); }

    static std::unique_ptr<test::TPrivateCups> Cups;
};

std::unique_ptr<test::TPrivateCups> RollPrinter::Cups;

TEST_F(RollPrinter, TheRollTemplatePrintsOnePagePerTicket)
{
    ASSERT_TRUE(Cups) << "CUPS is not running";
    Report report;
    report.loadFromResource(QStringLiteral("rollfr3"));
    report.setVariables({{QStringLiteral("Hotspot"), {QStringLiteral("Camping am See"), false}},
                         {QStringLiteral("QRText"), {QStringLiteral("[TicketDaten.\"Ticketcode\"]"), true}},
                         {QStringLiteral("QRCaption"), {QStringLiteral("Ticketcode"), false}}});
    test::TicketData data(3);
    report.addDataSet(&data);
    report.prepare();
    report.print();

    const QStringList documents = Cups->WaitForDocuments(1);
    ASSERT_EQ(documents.size(), 1);
    const std::vector<QSizeF> pages = test::pdfPageSizes(documents[0]);
    ASSERT_EQ(pages.size(), 3u);
    QTemporaryDir dir;
    const QStringList rastered = test::pdfToPngs(documents[0], 203, dir.path());
    ASSERT_EQ(rastered.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pages[size_t(i)].width(), 80, 1);
        EXPECT_NEAR(pages[size_t(i)].height(), report.preparedReport()->page.height, 1);
        EXPECT_TRUE(test::pdfText(documents[0], i + 1, i + 1).contains(test::ticketCode(i)));
        EXPECT_EQ(test::scanQrCodes(rastered[i]), QStringList{test::ticketCode(i)});
    }
}

} // namespace
