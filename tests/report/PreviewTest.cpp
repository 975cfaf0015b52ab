/*
 * Drives the preview through its buttons and reads the outcome from its label, page index, zoom
 * and painted pixels. The fixture connects the preview before prepare(), and it is prepare() that
 * brings the pages into it, on the first run and on later ones. Page indexes count from zero while
 * the label counts from one, so index 1 reads "Seite 2 von 2".
 */
#include "ReportPreview.h"
#include "ReportTestSupport.h"

#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>

using namespace zelvo;

namespace {

class Preview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        report.loadFromResource(QStringLiteral("standardfr3"));
        report.addDataSet(&data);
        preview.resize(900, 700);
        report.setPreview(&preview);
        report.prepare();
        preview.show();
    }

    // AName must be the widget's object name: findChild returns null for an unknown one, and the
    // tests use the result directly.
    QToolButton* button(const char* AName) { return preview.findChild<QToolButton*>(QLatin1String(AName)); }
    QString label() { return preview.findChild<QLabel*>(QStringLiteral("labPage"))->text(); }

    // Members are destroyed in reverse order, so the preview outlives the report that holds on to
    // it.
    ReportPreview preview;
    Report report;
    test::TicketData data{10};
};

TEST_F(Preview, ShowsThePreparedPagesAndNavigates)
{
    EXPECT_EQ(preview.pageCount(), 2);
    EXPECT_EQ(label(), u"Seite 1 von 2");
    EXPECT_FALSE(button("btnPreviousPage")->isEnabled());
    button("btnNextPage")->click();
    EXPECT_EQ(preview.currentPage(), 1);
    EXPECT_EQ(label(), u"Seite 2 von 2");
    EXPECT_FALSE(button("btnNextPage")->isEnabled());
    button("btnNextPage")->click(); // stays on the last page
    EXPECT_EQ(preview.currentPage(), 1);
    button("btnFirstPage")->click();
    EXPECT_EQ(preview.currentPage(), 0);

    // A new purchase replaces the pages and starts at the first one.
    preview.lastPage();
    // Index 1 is current here and three records leave only index 0, so keeping the old position
    // would point past the end.
    data.setRecordCount(3);
    report.prepare();
    EXPECT_EQ(preview.pageCount(), 1);
    EXPECT_EQ(label(), u"Seite 1 von 1");
}

TEST_F(Preview, ZoomScalesThePageWithinLimits)
{
    QWidget* page = preview.findChild<QWidget*>(QStringLiteral("previewPage"));
    ASSERT_TRUE(page);
    const int width = page->width();
    button("btnZoomIn")->click();
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.25);
    // 24 pixels of the width do not scale: from zoom 1, a widget of 624 pixels becomes 600 * 1.25
    // + 24 = 774.
    EXPECT_NEAR(page->width(), (width - 24) * 1.25 + 24, 2);
    for (int i = 0; i < 20; ++i)
        preview.zoomIn();
    EXPECT_DOUBLE_EQ(preview.zoom(), ReportPreview::MaxZoom);
    preview.setZoom(0.01);
    EXPECT_DOUBLE_EQ(preview.zoom(), ReportPreview::MinZoom);
    button("btnZoomWidth")->click();
    const int viewport =
        preview.findChild<QScrollArea*>(QStringLiteral("previewScroll"))->viewport()->width();
    EXPECT_NEAR(page->width(), viewport, 3);
}

TEST_F(Preview, PaintsThePageContent)
{
    QWidget* page = preview.findChild<QWidget*>(QStringLiteral("previewPage"));
    const QImage image = page->grab().toImage();
    int dark = 0;
    // Each comparison adds 0 or 1, so this counts the pixels darker than grey 100.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 500); // texts, frames, line and logo were drawn
}

} // namespace
