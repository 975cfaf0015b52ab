/*
 * Checks how a report page is matched to the paper a printer offers, with no printer involved: the
 * listed sizes and the custom size ability are plain arguments. A listed size that matches in
 * either orientation wins, then a custom size, then the nearest listed one, and only that last
 * choice is marked as not exact.
 */
#include "PrinterPage.h"

#include <gtest/gtest.h>

using namespace zelvo;

namespace {

ReportPage pageOf(double AWidth, double AHeight)
{
    ReportPage page;
    page.width = AWidth;
    page.height = AHeight;
    return page;
}

TEST(PrinterPage, TakesTheSamePaperElseACustomSizeElseTheNearest)
{
    const QList<QPageSize> office{QPageSize(QPageSize::Letter), QPageSize(QPageSize::A4),
                                  QPageSize(QPageSize::A5), QPageSize(QPageSize::A6)};
    const QList<QPageSize> letterOnly{QPageSize(QPageSize::Letter), QPageSize(QPageSize::Legal)};
    struct Case
    {
        const char* what;
        ReportPage page;
        QList<QPageSize> sizes;
        bool custom;
        QPageSize::PageSizeId id;
        QPageLayout::Orientation orientation;
        bool exact;
    };
    // Nearest does not mean large enough: the 80 x 200 mm receipt gets A6 (105 x 148 mm), although
    // A5 (148 x 210 mm) would hold it whole. With an empty list there is nothing to compare, and
    // the A4 page is taken as exact.
    const Case cases[] = {
        {"A4 where the printer has A4", pageOf(210, 297), office, false, QPageSize::A4, QPageLayout::Portrait,
         true},
        {"A4 lying", pageOf(297, 210), office, false, QPageSize::A4, QPageLayout::Landscape, true},
        {"A4 on Letter paper", pageOf(210, 297), letterOnly, false, QPageSize::Letter, QPageLayout::Portrait,
         false},
        {"a receipt without custom sizes", pageOf(80, 200), office, false, QPageSize::A6,
         QPageLayout::Portrait, false},
        {"a receipt with custom sizes", pageOf(80, 200), office, true, QPageSize::Custom,
         QPageLayout::Portrait, true},
        {"a printer that names no sizes",
         pageOf(210, 297),
         {},
         false,
         QPageSize::A4,
         QPageLayout::Portrait,
         true},
    };
    for (const Case& c : cases) {
        const PrinterPage paper = printerPageFor(c.page, c.sizes, c.custom);
        EXPECT_EQ(paper.size.id(), c.id) << c.what;
        EXPECT_EQ(paper.orientation, c.orientation) << c.what;
        EXPECT_EQ(paper.exact, c.exact) << c.what;
    }
    // The id Custom says nothing about the dimensions, so they are checked separately.
    const QSizeF receipt = printerPageFor(pageOf(80, 200), office, true).size.size(QPageSize::Millimeter);
    EXPECT_NEAR(receipt.width(), 80, 0.01);
    EXPECT_NEAR(receipt.height(), 200, 0.01);
}

} // namespace
