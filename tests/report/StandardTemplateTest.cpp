/*
 * Checks the built-in A4 ticket template at three stages: as loaded, as prepared pages in memory,
 * and as an exported PDF read back with external tools. The fixture loads the template for each
 * test, and a test that looks at pages or a PDF must first prepare the report with a number of
 * tickets. All positions are in millimetres. Objects are listed relative to their band, so their
 * place on paper is the band's printed corner plus that offset, and in the PDF also the small gap
 * between a memo's edge and its text.
 */
#include "ReportTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace zelvo;

namespace {

// An expected rectangle in millimetres, measured from the corner of the band or page it belongs
// to. The name finds the object and labels a failed check.
struct Placed
{
    const char* name;
    double left, top, width, height;
};

class StandardTemplate : public ::testing::Test
{
protected:
    void SetUp() override { report.loadFromResource(QStringLiteral("standardfr3")); }

    void prepare(int ATickets)
    {
        // The report is handed a plain pointer, so the fixture owns the data set and keeps it
        // alive after this method returns.
        data = std::make_unique<test::TicketData>(ATickets);
        report.addDataSet(data.get());
        report.prepare();
    }

    Report report;
    std::unique_ptr<test::TicketData> data;
};

// Moves the expected rectangle by AOrigin and compares position and size separately. The checks
// are not fatal, so one run shows every value that is off by more than 0.1 mm.
void expectRect(const QRectF& AActual, const Placed& AExpected, const QPointF& AOrigin = {})
{
    EXPECT_NEAR(AActual.left(), AOrigin.x() + AExpected.left, 0.1) << AExpected.name;
    EXPECT_NEAR(AActual.top(), AOrigin.y() + AExpected.top, 0.1) << AExpected.name;
    EXPECT_NEAR(AActual.width(), AExpected.width, 0.1) << AExpected.name;
    EXPECT_NEAR(AActual.height(), AExpected.height, 0.1) << AExpected.name;
}

TEST_F(StandardTemplate, PagePaperAndBands)
{
    const ReportTemplate& t = report.reportTemplate();
    EXPECT_EQ(t.page, (ReportPage{9, 210, 297, ReportPage::Orientation::Portrait, 10, 10, 10, 10}));
    // These tops are the places in the template, not on paper: MasterData1 lies at 82 here but
    // prints at 72, right below the title. Of each entry only the name, top and height are
    // compared in this test.
    const Placed bands[] = {
        {"ReportTitle1", 0, 5, 190, 62}, {"MasterData1", 0, 82, 190, 23}, {"PageFooter1", 0, 120, 190, 6}};
    // Fatal, because the loop and the lines after it index three bands.
    ASSERT_EQ(t.bands.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t.bands[i].name, QLatin1String(bands[i].name));
        EXPECT_NEAR(t.bands[i].top, bands[i].top, 0.1);
        EXPECT_NEAR(t.bands[i].height, bands[i].height, 0.1);
    }
    EXPECT_EQ(t.bands[1].kind, ReportBand::Kind::MasterData);
    EXPECT_EQ(t.bands[1].dataSetName, u"TicketDaten");
    EXPECT_EQ(t.bands[2].kind, ReportBand::Kind::PageFooter);
}

TEST_F(StandardTemplate, PreparedObjectsSitAtTheirMillimetrePositions)
{
    prepare(1);
    const PreparedPage& page = report.preparedReport()->pages.at(0);
    // Printed bands: the title at the top margin, the ticket right below it, the footer at the foot.
    const QPointF title(10, 10), ticket(10, 72), footer(10, 281);
    for (const PreparedBand& band : page.bands) {
        // A band that is neither title nor ticket is held to the footer's place, so an unexpected
        // kind of band fails here unless it sits exactly there.
        const QPointF expected = band.kind == ReportBand::Kind::ReportTitle  ? title
                                 : band.kind == ReportBand::Kind::MasterData ? ticket
                                                                             : footer;
        EXPECT_EQ(band.rect.topLeft(), expected) << band.name.toStdString();
        EXPECT_NEAR(band.rect.width(), 190, 0.1);
    }
    // Each object is paired with the printed corner of its band. The ticket code, for example, is
    // expected at 10 + 30.4 = 40.4 from the left and 72 + 4.9 = 76.9 from the top.
    const std::pair<Placed, QPointF> objects[] = {
        {{"Picture1", 60, 2, 66, 38}, title},
        {{"Memo1", 11, 46.3, 63, 9}, title},
        {{"Date", 158.5, 47.8, 21, 5}, title},
        {{"Line1", 11, 54, 168, 0}, title},
        {{"Shape1", 9, 1, 172, 20}, ticket},
        {{"Memo4", 10, 2, 21, 5}, ticket},
        {{"frxDBDataset1_id", 30.4, 4.9, 55, 14}, ticket},
        {{"TicketDatenDauer", 99, 2.2, 48, 5}, ticket},
        {{"TicketDatenGeraete", 99, 8.9, 48, 5}, ticket},
        {{"TicketDatenBetrag", 98.9, 15.4, 48, 5}, ticket},
        {{"TicketDatenNachdruck", 150, 2.2, 29, 5}, ticket},
        {{"Memo3", 84, 1, 54, 5}, footer},
    };
    // The names in the list are all different, so an equal count together with the lookups below
    // means the page holds these objects and no others.
    EXPECT_EQ(page.objects.size(), std::size(objects));
    for (const auto& [placed, origin] : objects) {
        const ReportObject* object = test::findPrepared(page, QLatin1String(placed.name));
        ASSERT_TRUE(object) << placed.name;
        expectRect(object->rect, placed, origin);
    }
}

TEST_F(StandardTemplate, TextsFontsAndFrame)
{
    prepare(1);
    const PreparedPage& page = report.preparedReport()->pages.at(0);
    // The texts are compared after expressions have been filled in. Memo3 shows that the total
    // number of pages, known only once the layout is done, already stands in the prepared page.
    const std::pair<const char*, QString> texts[] = {
        {"Memo1", QStringLiteral("Zelvo Ticket(s)")},
        {"Date", QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))},
        {"Memo4", QStringLiteral("Ticketcode")},
        {"frxDBDataset1_id", test::ticketCode(0)},
        {"TicketDatenDauer", QStringLiteral("60 minuten")},
        {"TicketDatenGeraete", QStringLiteral("1 Gerät")},
        {"TicketDatenBetrag", QStringLiteral("2,50 €")},
        {"Memo3", QStringLiteral("Seite 1 von 1")},
    };
    for (const auto& [name, text] : texts)
        EXPECT_EQ(test::memoText(page, QLatin1String(name)), text) << name;
    const std::pair<const char*, double> sizes[] = {{"Memo1", 16}, {"Memo4", 7}, {"frxDBDataset1_id", 30}};
    for (const auto& [name, points] : sizes) {
        EXPECT_EQ(test::findPrepared(page, QLatin1String(name))->font.family, u"Arial") << name;
        EXPECT_EQ(test::findPrepared(page, QLatin1String(name))->font.pointSize, points) << name;
    }
    EXPECT_EQ(test::findPrepared(page, "Shape1")->kind, ReportObject::Kind::Shape);
    EXPECT_EQ(test::findPrepared(page, "Line1")->kind, ReportObject::Kind::Line);
}

TEST_F(StandardTemplate, LogoIsOurArtwork)
{
    // The environment variable must name the source tree; without it the file is not found and the
    // test stops at the next line.
    QFile logo(qEnvironmentVariable("ZELVO_SOURCE_DIR") + QStringLiteral("/resources/zelvo-logo.svg"));
    ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
    // Taken from the loaded template, so nothing has to be prepared. The comparison is byte for
    // byte: an edit to the SVG file fails this test until the template carries the same bytes.
    const ReportObject* picture = report.reportTemplate().findObject(QStringLiteral("Picture1"));
    ASSERT_TRUE(picture && picture->picture);
    EXPECT_EQ(picture->picture->format(), ReportPicture::Format::Svg);
    EXPECT_EQ(picture->picture->data(), logo.readAll());
}

TEST_F(StandardTemplate, TenTicketsMakeTwoPagesInThePdf)
{
    prepare(10);
    // Tickets are 23 mm high and have the space from 72 to 281 on page 1. Nine of them end at 72 +
    // 9 x 23 = 279; a tenth would reach 302 and run into the footer, so it moves to page 2.
    ASSERT_EQ(report.preparedPageCount(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tickets.pdf"));
    report.exportPdf(pdf);

    const QString first = test::pdfText(pdf, 1, 1);
    const QString second = test::pdfText(pdf, 2, 2);
    EXPECT_TRUE(first.contains(u"Seite 1 von 2")) << first.toStdString();
    EXPECT_TRUE(second.contains(u"Seite 2 von 2")) << second.toStdString();
    EXPECT_TRUE(first.contains(u"Zelvo Ticket(s)"));
    EXPECT_FALSE(second.contains(u"Zelvo Ticket(s)")); // the title is printed once
    // Records 0 to 8 are the nine tickets of page 1, record 9 is the one on page 2.
    for (int record = 0; record < 10; ++record)
        EXPECT_TRUE((record < 9 ? first : second).contains(test::ticketCode(record))) << record;
    EXPECT_TRUE(first.contains(u"1 Gerät"));
    EXPECT_TRUE(first.contains(u"2,50 €"));
    EXPECT_TRUE(first.contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))));
}

TEST_F(StandardTemplate, PdfPutsTheTextsAtTheirMillimetres)
{
    prepare(10);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tickets.pdf"));
    report.exportPdf(pdf);
    // Where the first word of a memo starts: the memo's page position plus the 0.5 x 0.25 mm text gap.
    struct Expected
    {
        int page;
        QString word;
        double left, top;
    };
    // Pdftotext splits texts at blanks, so a memo of several words is represented by its first:
    // "60" stands for "60 minuten" and is expected at 10 + 99 + 0.5 = 109.5 and 72 + 2.2 + 0.25 =
    // 74.45. Page 2 has no title, so its ticket band starts at the top margin of 10, while the
    // footer keeps its height on both pages.
    const Expected cases[] = {
        {1, QStringLiteral("Zelvo"), 10 + 11 + 0.5, 10 + 46.3 + 0.25},
        {1, QStringLiteral("Ticketcode"), 10 + 10 + 0.5, 72 + 2 + 0.25},
        {1, QStringLiteral("60"), 10 + 99 + 0.5, 72 + 2.2 + 0.25},
        {1, QStringLiteral("Seite"), 10 + 84 + 0.5, 281 + 1 + 0.25},
        {2, QStringLiteral("Ticketcode"), 10 + 10 + 0.5, 10 + 2 + 0.25}, // the tenth ticket tops page 2
        {2, QStringLiteral("Seite"), 10 + 84 + 0.5, 281 + 1 + 0.25},
    };
    for (const Expected& c : cases) {
        const auto words = test::pdfWords(pdf, c.page);
        // "Ticketcode" appears once per ticket, nine times on page 1. The search takes the first
        // hit, which must be the label of the topmost ticket to match the expected place.
        const auto word = std::find_if(words.begin(), words.end(),
                                       [&](const test::PdfWord& w) { return w.text == c.word; });
        ASSERT_NE(word, words.end()) << c.word.toStdString();
        EXPECT_NEAR(word->rect.left(), c.left, 0.3) << c.word.toStdString() << " on page " << c.page;
        EXPECT_NEAR(word->rect.top(), c.top, 0.5) << c.word.toStdString() << " on page " << c.page;
    }
    const auto words = test::pdfWords(pdf, 1);
    // Gives the end iterator for a word that is not on page 1, so each result is checked before it
    // is dereferenced.
    auto wordOf = [&](const QString& AText) {
        return std::find_if(words.begin(), words.end(),
                            [&](const test::PdfWord& w) { return w.text == AText; });
    };
    const auto code = wordOf(test::ticketCode(0));
    const auto date = wordOf(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    ASSERT_NE(code, words.end());
    ASSERT_NE(date, words.end());
    // That is 10.58 mm for the font size and about 11.85 mm with the leading.
    EXPECT_NEAR(code->rect.height(), 30 * 25.4 / 72 * 1.12, 0.8); // 30 points and the font's leading
    // The right edge is the fixed one, at 189 mm; the left edge depends on how wide the date runs.
    EXPECT_NEAR(date->rect.right(), 10 + 158.5 + 21 - 0.5, 0.3);  // right-aligned in its memo
}

TEST_F(StandardTemplate, NoTicketsStillGiveTitleAndFooter)
{
    // The data set is still added, only with no records, so the ticket band finds its data and
    // prints nothing. The page must exist all the same and count itself as page 1 of 1.
    prepare(0);
    ASSERT_EQ(report.preparedPageCount(), 1);
    const PreparedPage& page = report.preparedReport()->pages.at(0);
    EXPECT_EQ(test::bandCount(page, ReportBand::Kind::MasterData), 0);
    EXPECT_EQ(test::memoText(page, "Memo1"), u"Zelvo Ticket(s)");
    EXPECT_EQ(test::memoText(page, "Memo3"), u"Seite 1 von 1");
}

} // namespace
