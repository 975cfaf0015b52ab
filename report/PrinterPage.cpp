/*
 * Picks the paper for a template page from the sizes a printer names. Sizes are compared upright
 * and the orientation is returned separately, so a landscape page finds a paper listed in
 * portrait.
 */
#include "PrinterPage.h"

#include <cmath>

namespace zelvo {

namespace {

QSizeF portrait(const QSizeF& ASize)
{
    return QSizeF(std::min(ASize.width(), ASize.height()), std::max(ASize.width(), ASize.height()));
}

} // namespace

PrinterPage printerPageFor(const ReportPage& APage, const QList<QPageSize>& APrinterSizes,
                           bool APrinterTakesCustomSizes)
{
    const QSizeF wanted = portrait(QSizeF(APage.width, APage.height));
    const auto orientation = APage.width > APage.height ? QPageLayout::Landscape : QPageLayout::Portrait;
    auto distance = [&](const QPageSize& ASize) {
        const QSizeF size = portrait(ASize.size(QPageSize::Millimeter));
        return std::abs(size.width() - wanted.width()) + std::abs(size.height() - wanted.height());
    };
    const QPageSize* nearest = nullptr;
    // The strict comparison keeps the first of equally near sizes.
    for (const QPageSize& size : APrinterSizes)
        if (size.isValid() && (!nearest || distance(size) < distance(*nearest)))
            nearest = &size;
    // Both deviations count together: 0.5 mm in width and 0.4 mm in height make 0.9 and match, 0.6
    // and 0.6 do not.
    if (nearest && distance(*nearest) <= 1.0)
        return {*nearest, orientation, true};
    // Taking the null case here also keeps the last return from dereferencing it.
    if (!nearest || APrinterTakesCustomSizes)
        return {QPageSize(wanted, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch), orientation,
                true};
    return {*nearest, orientation, false};
}

} // namespace zelvo
