// The built-in template for 80 mm roll paper: everything within the 72 mm a receipt printer
// reaches, one ticket per page as high as it is, and on each a QR code that a phone reads back
// from the saved PDF.

#include "ReportTestSupport.h"

#include <QTemporaryDir>

using namespace zelvo;

namespace {

const QString KPortal = QStringLiteral("http://login.example/?code=");

class RollTemplate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        report.loadFromResource(QStringLiteral("rollfr3"));
        report.setVariables(
            {{QStringLiteral("Hotspot"), {QStringLiteral("Hotel Möwe [Strand]"), false}},
             {QStringLiteral("QRText"), {KPortal + QStringLiteral("[TicketDaten.\"Ticketcode\"]"), true}},
             {QStringLiteral("QRCaption"), {QStringLiteral("Zum Verbinden scannen"), false}}});
    }

    void prepare(int ATickets)
    {
        // The fixture owns the data set and the report gets a bare pointer, so the data must stay
        // alive while the report uses it. It has to be added before prepare, which reads the
        // records.
        data = std::make_unique<test::TicketData>(ATickets);
        report.addDataSet(data.get());
        report.prepare();
    }

    Report report;
    std::unique_ptr<test::TicketData> data;
};

TEST_F(RollTemplate, ObjectsStayInsideThe72MillimetresAndTheirBand)
{
    const ReportTemplate& t = report.reportTemplate();
    EXPECT_TRUE(t.page.roll);
    EXPECT_EQ(t.page.width, 80);
    EXPECT_EQ(t.page.printableWidth(), 72);
    // This stops the test here if the count is wrong, because the next line reads the first band.
    ASSERT_EQ(t.bands.size(), 1u);
    EXPECT_EQ(t.bands[0].dataSetName, u"TicketDaten");
    QStringList names;
    for (const ReportBand& band : t.bands)
        for (const ReportObject& object : band.objects) {
            SCOPED_TRACE(object.name.toStdString());
            names << object.name;
            // Object positions are relative to their band, so 0 is the left edge of the printable
            // area and 72 its right edge. QRectF::right() is left plus width, without the offset
            // of one that QRect has.
            EXPECT_GE(object.rect.left(), 0);
            EXPECT_LE(object.rect.right(), 72);
            EXPECT_GE(object.rect.top(), 0);
            EXPECT_LE(object.rect.bottom(), band.height);
        }
    // These names must be present; further objects in the template would not fail the test.
    for (const char* name : {"Picture1", "Hotspot", "Date", "frxDBDataset1_id", "TicketDatenDauer",
                             "TicketDatenGeraete", "TicketDatenBetrag", "QrCode1"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
}

TEST_F(RollTemplate, EveryTicketGetsAPageAsHighAsItsContent)
{
    prepare(3);
    const auto prepared = report.preparedReport();
    ASSERT_EQ(prepared->pages.size(), 3u);
    // The margins of 4 mm and the band of 119 mm, not the 127 mm the designer shows by chance.
    EXPECT_EQ(prepared->page.height, 4 + report.reportTemplate().bands[0].height + 4);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PreparedPage& page = prepared->pages[size_t(i)];
        EXPECT_EQ(test::memoText(page, QStringLiteral("frxDBDataset1_id")), test::ticketCode(i));
        // A fixed text is not read for expressions.
        EXPECT_EQ(test::memoText(page, QStringLiteral("Hotspot")), QStringLiteral("Hotel Möwe [Strand]"));
        EXPECT_EQ(test::memoText(page, QStringLiteral("TicketDatenBetrag")), QStringLiteral("2,50 €"));
        const ReportObject* qr = test::findPrepared(page, QStringLiteral("QrCode1"));
        ASSERT_TRUE(qr && qr->qr);
        EXPECT_EQ(qr->text, KPortal + test::ticketCode(i));
        EXPECT_EQ(test::memoText(page, QStringLiteral("Memo5")), QStringLiteral("Zum Verbinden scannen"));
    }
}

TEST_F(RollTemplate, SavedPdfHoldsTheCodesAsTextAndOneScannableQrCodePerTicket)
{
    prepare(2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tickets-roll.pdf"));
    report.exportPdf(pdf);

    const std::vector<QSizeF> sizes = test::pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 2u);
    for (const QSizeF& size : sizes) {
        EXPECT_NEAR(size.width(), 80, 0.5);
        EXPECT_NEAR(size.height(), 127, 0.5);
    }
    // Each QR code is one 1-bit image, stored without loss: a JPEG's blur between the modules
    // is what a thermal printer's dither turns into stray dots.
    const QStringList images = test::ToolOutput(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(images.size(), 2 + 2) << images.join(u'\n').toStdString();
    for (const QString& line : images.mid(2)) {
        // page num type width height color comp bpc enc …
        const QStringList columns = line.simplified().split(u' ');
        ASSERT_GE(columns.size(), 9) << line.toStdString();
        EXPECT_EQ(columns[7], u"1") << line.toStdString();
        EXPECT_NE(columns[8], u"jpeg") << line.toStdString();
    }
    const QStringList pages = test::pdfToPngs(pdf, 203, dir.path());
    ASSERT_EQ(pages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(test::pdfText(pdf, i + 1, i + 1).contains(test::ticketCode(i)));
        EXPECT_EQ(test::scanQrCodes(pages[i]), QStringList{KPortal + test::ticketCode(i)});
    }
}

} // namespace
