#pragma once

#include "PreparedReport.h"

class QPainter;
class QPaintDevice;

namespace zelvo {

// Maps millimetres to the painter's device pixels. Fonts are sized through the same scale, so a
// page looks the same in the preview, the designer, a PDF and on paper.
struct MmScale
{
    double x = 1;
    double y = 1;
    QPointF origin; // device pixels of the page's top-left corner

    static MmScale of(const QPaintDevice& ADevice);
    QPointF map(const QPointF& AMm) const { return origin + QPointF(AMm.x() * x, AMm.y() * y); }
    QRectF map(const QRectF& AMm) const
    {
        return QRectF(map(AMm.topLeft()), QSizeF(AMm.width() * x, AMm.height() * y));
    }
};

// Draws one object whose rect is relative to AOriginMm.
void renderObject(QPainter& APainter, const ReportObject& AObject, const MmScale& AScale,
                  const QPointF& AOriginMm = QPointF());

void renderPage(QPainter& APainter, const PreparedPage& APage, const MmScale& AScale);

} // namespace zelvo
