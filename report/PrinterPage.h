#pragma once

#include "ReportTemplate.h"

#include <QList>
#include <QPageLayout>
#include <QPageSize>

namespace zelvo {

// The paper a template's page goes on at one printer.
struct PrinterPage
{
    QPageSize size;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // False when the printer has no page of the template's size and its nearest one was taken.
    bool exact = true;
};

// The printer's page of the template's size (within a millimetre); else a page of exactly that
// size where the printer takes custom sizes or names none; else its nearest page (the least
// difference in width plus height).
PrinterPage printerPageFor(const ReportPage& APage, const QList<QPageSize>& APrinterSizes,
                           bool APrinterTakesCustomSizes);

} // namespace zelvo
