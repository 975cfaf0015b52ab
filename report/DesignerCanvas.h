#pragma once

#include <QRectF>
#include <QWidget>

namespace zelvo {

class ReportDesigner;
struct ReportBand;

// The designer's drawing of the template page: bands at their designer places, objects with their
// raw texts. A press selects, a drag moves, a drag on the selection's corner handle resizes; the
// edits go through the designer's operations.
class DesignerCanvas : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PageMargin = 16; // pixels around the page
    static constexpr int HandleSize = 10; // pixels of the resize handle

    explicit DesignerCanvas(ReportDesigner* ADesigner);

    double pixelsPerMm() const { return FPixelsPerMm; }
    void setPixelsPerMm(double AScale);
    void updateSize();

    // Page millimetres to widget pixels and back.
    QPointF toPixels(const QPointF& AMm) const;
    QPointF toMm(const QPointF& APixels) const;
    // The rect in widget pixels of a band, and of an object of it.
    QRectF bandRect(const ReportBand& ABand) const;
    QRectF objectRect(const ReportBand& ABand, const QRectF& AObjectMm) const;
    QRectF handleRect() const; // of the selected object; empty without a selection

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    enum class Drag
    {
        None,
        Move,
        Resize
    };

    ReportDesigner* FDesigner;
    double FPixelsPerMm = 3.0;
    Drag FDrag = Drag::None;
    QPointF FPressMm;
    QRectF FStartRect;
};

} // namespace zelvo
