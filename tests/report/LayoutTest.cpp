/*
 * Feeds small templates and a counted number of records to the page layout and checks which bands
 * land on which page and where. The templates come from smallTemplate, whose sizes make the page
 * breaks easy to work out by hand, and prepare joins a template with its data set. Covered are
 * fixed pages, roll paper, an empty template and the errors for names that cannot be resolved.
 */
#include "ReportError.h"
#include "ReportTestSupport.h"

using namespace zelvo;

namespace {

// The place of 1 mm from the band's corner shows up in the results: a band at (10, 10) puts the
// object at (11, 11). With a height of 5 it fits into the lowest band, which has 10.
ReportObject memo(const QString& AName, const QString& AText)
{
    ReportObject object;
    object.name = AName;
    object.rect = QRectF(1, 1, 50, 5);
    object.text = AText;
    return object;
}

// A small page: 100 mm high with 10 mm margins leaves 80 mm; the title (20) and the footer (10)
// leave 50 mm for five 10 mm data bands on the first page, 70 mm for seven on every further page.
ReportTemplate smallTemplate(double ADataHeight = 10)
{
    // The tops given here (0, 30, 50) are places in the template, not on the page: the footer has
    // 50 here and is printed at 80. Tests reach the data band as bands[1], so the order matters.
    ReportTemplate t;
    t.page.width = 100;
    t.page.height = 100;
    t.bands.push_back(
        {ReportBand::Kind::ReportTitle, QStringLiteral("Title"), 0, 20, {}, {memo("T", "Titel")}});
    t.bands.push_back({ReportBand::Kind::MasterData,
                       QStringLiteral("Data"),
                       30,
                       ADataHeight,
                       QStringLiteral("TicketDaten"),
                       {memo("Code", "[TicketDaten.\"Ticketcode\"]")}});
    t.bands.push_back({ReportBand::Kind::PageFooter,
                       QStringLiteral("Footer"),
                       50,
                       10,
                       {},
                       {memo("F", "[PAGE]/[TOTALPAGES#]")}});
    return t;
}

// Only the exact name of AData is found; another name gives a null pointer, which the error test
// relies on. The current time does no harm, as these templates print no date.
PreparedReport prepare(const ReportTemplate& ATemplate, UserDataSet& AData)
{
    return prepareReport(
        ATemplate, [&](const QString& AName) { return AName == AData.name() ? &AData : nullptr; },
        QDateTime::currentDateTime());
}

TEST(Layout, BreaksPagesWhereTheNextBandWouldRunIntoTheFooter)
{
    struct Case
    {
        int records;
        std::vector<int> bandsPerPage;
    };
    // The first page holds 5 and later ones 7, so 6 records give 5 + 1 and 13 give 5 + 7 + 1.
    // Without records there is still one page with title and footer.
    const Case cases[] = {{0, {0}}, {1, {1}}, {5, {5}}, {6, {5, 1}}, {12, {5, 7}}, {13, {5, 7, 1}}};
    for (const auto& c : cases) {
        test::TicketData data(c.records);
        const PreparedReport report = prepare(smallTemplate(), data);
        ASSERT_EQ(report.pages.size(), c.bandsPerPage.size()) << c.records << " records";
        for (size_t p = 0; p < report.pages.size(); ++p) {
            const PreparedPage& page = report.pages[p];
            EXPECT_EQ(test::bandCount(page, ReportBand::Kind::MasterData), c.bandsPerPage[p]) << c.records;
            EXPECT_EQ(test::bandCount(page, ReportBand::Kind::ReportTitle), p == 0 ? 1 : 0);
            // Page 1 must already show the final number of pages, such as "1/3" for 13 records.
            EXPECT_EQ(test::memoText(page, "F"), QStringLiteral("%1/%2").arg(p + 1).arg(report.pages.size()));
        }
    }
}

TEST(Layout, PlacesBandsTopDownAndTheFooterAtTheFoot)
{
    test::TicketData data(6);
    const PreparedReport report = prepare(smallTemplate(), data);
    ASSERT_EQ(report.pages.size(), 2u);
    std::vector<double> dataTops;
    for (const PreparedBand& band : report.pages[0].bands) {
        if (band.kind == ReportBand::Kind::ReportTitle) {
            EXPECT_EQ(band.rect, QRectF(10, 10, 80, 20));
        } else if (band.kind == ReportBand::Kind::PageFooter) {
            // The footer ends at the bottom margin: 100 - 10 - 10 = 80 for its top, and 80 is also
            // the width between the side margins.
            EXPECT_EQ(band.rect, QRectF(10, 80, 80, 10));
        } else {
            dataTops.push_back(band.rect.top());
        }
    }
    // The title ends at 30; the fifth band ends at 80, exactly where the footer begins, and still
    // counts as fitting.
    EXPECT_EQ(dataTops, (std::vector<double>{30, 40, 50, 60, 70}));
    // The second page starts at the top margin, and its band shows the sixth record.
    const PreparedBand& next = report.pages[1].bands.front();
    EXPECT_EQ(next.rect.top(), 10);
    EXPECT_EQ(next.record, 5);
    EXPECT_EQ(test::memoText(report.pages[1], "Code"), test::ticketCode(5));
    const ReportObject* code = test::findPrepared(report.pages[1], "Code");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->rect, QRectF(11, 11, 50, 5)); // band origin plus the object's place in the band
}

TEST(Layout, AsksEveryValueOnceInRecordOrder)
{
    test::TicketData data(3);
    ReportTemplate t = smallTemplate();
    t.bands[1].objects.push_back(memo("Betrag", "[TicketDaten.\"Betrag\"]"));
    prepare(t, data);
    // The data set notes each question as field:record. A second pass over the data, for instance
    // to count pages, would add entries and fail here.
    EXPECT_EQ(data.asked, (QStringList{"Ticketcode:0", "Betrag:0", "Ticketcode:1", "Betrag:1", "Ticketcode:2",
                                       "Betrag:2"}));
}

TEST(Layout, ABandTallerThanThePageGetsAPageOfItsOwn)
{
    test::TicketData data(3);
    // 200 mm fits on no page, as at most 70 are free. The layout must still move on: the title
    // page, then three pages with a band each.
    const PreparedReport report = prepare(smallTemplate(200), data);
    ASSERT_EQ(report.pages.size(), 4u); // the title alone, then one record per page
    EXPECT_EQ(test::bandCount(report.pages[0], ReportBand::Kind::MasterData), 0);
    for (size_t p = 1; p < report.pages.size(); ++p)
        EXPECT_EQ(test::bandCount(report.pages[p], ReportBand::Kind::MasterData), 1);
}

TEST(Layout, RollPaperPutsEveryRecordOnAPageAsHighAsItsBands)
{
    // The height is shared by the pages and follows the highest, the first with its title: 10 + 20
    // + 10 + 10 + 10 = 60. Later pages have no title but are just as high. Without records the
    // data band drops out, leaving 50.
    ReportTemplate t = smallTemplate();
    t.page.roll = true;
    const struct
    {
        int records;
        double pageHeight; // margins 10 + 10, title 20, one data band 10, footer 10
    } cases[] = {{0, 50}, {1, 60}, {3, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.records);
        test::TicketData data(c.records);
        const PreparedReport report = prepare(t, data);
        // No records still make one page, so max() puts 0 and 1 on the same count.
        ASSERT_EQ(report.pages.size(), size_t(std::max(c.records, 1)));
        EXPECT_EQ(report.page.height, c.pageHeight);
        for (size_t p = 0; p < report.pages.size(); ++p) {
            const PreparedPage& page = report.pages[p];
            EXPECT_EQ(test::bandCount(page, ReportBand::Kind::ReportTitle), p == 0 ? 1 : 0);
            EXPECT_EQ(test::bandCount(page, ReportBand::Kind::MasterData), c.records > 0 ? 1 : 0);
            if (c.records > 0) {
                EXPECT_EQ(test::memoText(page, QStringLiteral("Code")), test::ticketCode(int(p)));
            }
            // The footer right below the highest page's bands, on every page.
            EXPECT_EQ(page.bands.back().kind, ReportBand::Kind::PageFooter);
            // Footer height and bottom margin take 10 each, so the footer starts at 60 - 20 = 40,
            // also on pages without a title.
            EXPECT_EQ(page.bands.back().rect.top(), c.pageHeight - 20);
            EXPECT_EQ(test::memoText(page, QStringLiteral("F")),
                      QStringLiteral("%1/%2").arg(p + 1).arg(report.pages.size()));
        }
    }
}

TEST(Layout, EmptyTemplatePreparesNoPages)
{
    test::TicketData data(3);
    // Without bands there is nothing to print, so even three records make no page.
    EXPECT_TRUE(prepare(ReportTemplate(), data).pages.empty());
}

TEST(Layout, UnknownDataSetFieldOrExpressionNamesTheCulpritForLogAndOperator)
{
    test::TicketData data(1);
    // Each template differs from the working one in one name, so the error can only come from
    // there: the band's data set, a field, or an expression in the title.
    ReportTemplate unboundBand = smallTemplate();
    unboundBand.bands[1].dataSetName = QStringLiteral("Tickets");
    ReportTemplate badField = smallTemplate();
    badField.bands[1].objects[0].text = QStringLiteral("[TicketDaten.\"Code\"]");
    ReportTemplate badExpression = smallTemplate();
    badExpression.bands[0].objects[0].text = QStringLiteral("Titel [Datum]");
    const struct
    {
        ReportTemplate t;
        const char* culprit;
        QString operatorText;
    } cases[] = {
        {unboundBand, "Data",
         QStringLiteral("der Bereich „Data“ liest die unbekannte Datenquelle „Tickets“")},
        {badField, "Code",
         QStringLiteral("die Datenquelle „TicketDaten“ hat kein Feld „Code“ (Objekt „Code“)")},
        {badExpression, "Datum", QStringLiteral("der Ausdruck [Datum] ist unbekannt (Objekt „T“)")},
    };
    for (const auto& c : cases) {
        try {
            prepare(c.t, data);
            ADD_FAILURE() << c.culprit << ": no error";
        } catch (const ETemplateError& e) {
            EXPECT_TRUE(e.message().startsWith(u"Report.Prepare:")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.culprit))) << e.message().toStdString();
            // The log message is checked only for its prefix and the name at fault, but the
            // operator's text must match to the letter.
            EXPECT_EQ(e.operatorText(), c.operatorText);
        }
    }
}

} // namespace
