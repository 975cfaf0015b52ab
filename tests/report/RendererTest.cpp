// What the renderer puts on paper, read back from the painted picture.

#include "ReportRenderer.h"
#include "ReportTestSupport.h"

using namespace zelvo;

namespace {

// The dark pixels' bounding box of a picture, empty when it is all light.
QRect darkBounds(const QImage& AImage)
{
    // A default QRect is null, and uniting it with the first dark pixel gives just that pixel. It
    // therefore adds no false corner at 0,0 and stays empty for a light picture.
    QRect bounds;
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x)
            if (qGray(AImage.pixel(x, y)) < 160)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

std::string describe(const QRect& ARect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(ARect.x())
        .arg(ARect.y())
        .arg(ARect.width())
        .arg(ARect.height())
        .toStdString();
}

TEST(Renderer, TextThatDoesNotFitStaysInsideItsMemo)
{
    const struct
    {
        const char* what;
        QString text;
    } cases[] = {
        {"one word wider than the memo", QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW")},
        {"words that wrap below the memo",
         QStringLiteral("Dieses Ticket gilt nur am Tag des Kaufs und nur an diesem Hotspot")},
        {"lines that run below the memo", QStringLiteral("eins\nzwei\ndrei\nvier\nfünf")},
    };
    constexpr int Dpi = 203;
    const QRectF memoMm(10, 10, 20, 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportObject memo;
        memo.kind = ReportObject::Kind::Memo;
        memo.rect = memoMm;
        memo.text = c.text;
        // 12 points are 4.2 mm, so the memo's 6 mm hold one line, and any wrapped or further line
        // would run over the edge.
        memo.font.pointSize = 12;
        PreparedReport report;
        report.page.width = 60;
        report.page.height = 40;
        // The page is filled by hand, without template or data, so the result depends on the
        // painting alone.
        report.pages.push_back({{}, {memo}});

        const QRect dark = darkBounds(test::renderedPage(report, 0, Dpi));
        ASSERT_FALSE(dark.isEmpty()) << "nothing was drawn";
        const double dots = Dpi / 25.4;
        // The corner rounds down and the size rounds up plus one dot, so partly covered dots at
        // the edges count as inside. At 203 dpi, 10 mm are 79.9 dots and 20 mm are 159.8, which
        // allows columns 79 to 239.
        const QRect memoDots(qFloor(memoMm.left() * dots), qFloor(memoMm.top() * dots),
                             qCeil(memoMm.width() * dots) + 1, qCeil(memoMm.height() * dots) + 1);
        EXPECT_TRUE(memoDots.contains(dark)) << "memo " << describe(memoDots) << ", text " << describe(dark);
    }
}

} // namespace
