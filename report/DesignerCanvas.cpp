/*
 * Draws the page of the edited template and turns mouse events into selections, moves and resizes.
 * Template and selection are fetched from the designer in each event; the canvas itself keeps the
 * scale and the state of a drag. Painting and hit testing share the same millimetre-to-pixel
 * methods, so both agree on where things are. A press on an object or the handle records the
 * starting point and rectangle, and each move derives the new geometry from them.
 */
#include "DesignerCanvas.h"

#include "ReportDesigner.h"
#include "ReportRenderer.h"

#include <QMouseEvent>
#include <QPainter>

namespace zelvo {

DesignerCanvas::DesignerCanvas(ReportDesigner* ADesigner) : QWidget(nullptr), FDesigner(ADesigner)
{
    setObjectName(QStringLiteral("designerCanvas"));
    setAccessibleName(QStringLiteral("Druckvorlage"));
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
    // Reads the page through FDesigner, so the designer must already be able to answer
    // editedTemplate() and defaultPage().
    updateSize();
}

void DesignerCanvas::setPixelsPerMm(double AScale)
{
    FPixelsPerMm = AScale;
    updateSize();
}

void DesignerCanvas::updateSize()
{
    const ReportTemplate* edited = FDesigner->editedTemplate();
    const ReportPage page = edited ? edited->page : FDesigner->defaultPage();
    // A page of 210 x 297 mm at 3 pixels per mm gives 662 x 923 pixels with the margins on both
    // sides.
    setFixedSize(int(page.width * FPixelsPerMm) + 2 * PageMargin,
                 int(page.height * FPixelsPerMm) + 2 * PageMargin);
    // Needed on its own: setting the size the widget already has repaints nothing.
    update();
}

QPointF DesignerCanvas::toPixels(const QPointF& AMm) const
{
    return QPointF(PageMargin, PageMargin) + AMm * FPixelsPerMm;
}

QPointF DesignerCanvas::toMm(const QPointF& APixels) const
{
    return (APixels - QPointF(PageMargin, PageMargin)) / FPixelsPerMm;
}

// A band's top counts from the top margin, not from the page edge. Callers must have checked that
// a template is edited.
QRectF DesignerCanvas::bandRect(const ReportBand& ABand) const
{
    const ReportPage& page = FDesigner->editedTemplate()->page;
    return QRectF(toPixels(QPointF(page.marginLeft, page.marginTop + ABand.top)),
                  QSizeF(page.printableWidth(), ABand.height) * FPixelsPerMm);
}

QRectF DesignerCanvas::objectRect(const ReportBand& ABand, const QRectF& AObjectMm) const
{
    const QRectF band = bandRect(ABand);
    return QRectF(band.topLeft() + AObjectMm.topLeft() * FPixelsPerMm, AObjectMm.size() * FPixelsPerMm);
}

// findObject also supplies the band, from whose corner the object's rectangle counts. The empty
// result contains no point, so without a selection no press starts a resize.
QRectF DesignerCanvas::handleRect() const
{
    ReportTemplate* edited = FDesigner->editedTemplate();
    ReportBand* band = nullptr;
    const ReportObject* object = edited ? edited->findObject(FDesigner->selectedObject(), &band) : nullptr;
    if (!object)
        return {};
    const QPointF corner = objectRect(*band, object->rect).bottomRight();
    return QRectF(corner - QPointF(HandleSize / 2.0, HandleSize / 2.0), QSizeF(HandleSize, HandleSize));
}

void DesignerCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().dark());
    const ReportTemplate* edited = FDesigner->editedTemplate();
    if (!edited)
        return;
    const ReportPage& page = edited->page;
    painter.fillRect(QRectF(toPixels(QPointF()), QSizeF(page.width, page.height) * FPixelsPerMm), Qt::white);
    painter.setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
    painter.drawRect(QRectF(toPixels(QPointF(page.marginLeft, page.marginTop)),
                            QSizeF(page.printableWidth(), page.printableHeight()) * FPixelsPerMm));

    // Must match toPixels, or the rendered objects would drift from their frames and from the
    // areas that react to the mouse.
    const MmScale scale{FPixelsPerMm, FPixelsPerMm, QPointF(PageMargin, PageMargin)};
    QFont captionFont = font();
    captionFont.setPixelSize(11);
    for (const ReportBand& band : edited->bands) {
        const QRectF area = bandRect(band);
        const bool current = band.name.compare(FDesigner->currentBand(), Qt::CaseInsensitive) == 0;
        painter.fillRect(area, current ? QColor(255, 244, 214) : QColor(246, 246, 250));
        painter.setPen(QColor(150, 150, 170));
        painter.drawLine(area.bottomLeft(), area.bottomRight());
        painter.setFont(captionFont);
        QString caption = band.name;
        if (!band.dataSetName.isEmpty())
            caption += QStringLiteral(": ") + band.dataSetName;
        painter.drawText(area.adjusted(2, 0, -2, 0), Qt::AlignRight | Qt::AlignBottom, caption);

        const QPointF origin(page.marginLeft, page.marginTop + band.top);
        for (const ReportObject& object : band.objects) {
            renderObject(painter, object, scale, origin);
            if (object.kind != ReportObject::Kind::Line && object.kind != ReportObject::Kind::Shape) {
                painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(objectRect(band, object.rect));
            }
        }
    }

    ReportBand* band = nullptr;
    const ReportObject* selected =
        const_cast<ReportTemplate*>(edited)->findObject(FDesigner->selectedObject(), &band);
    if (selected) {
        painter.setPen(QPen(QColor(0, 120, 215), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(objectRect(*band, selected->rect).adjusted(-1, -1, 1, 1));
        painter.fillRect(handleRect(), QColor(0, 120, 215));
    }
}

void DesignerCanvas::mousePressEvent(QMouseEvent* AEvent)
{
    ReportTemplate* edited = FDesigner->editedTemplate();
    if (AEvent->button() != Qt::LeftButton || !edited)
        return;
    const QPointF pos = AEvent->position();
    FPressMm = toMm(pos);
    // Tested before the objects, because the handle overlaps the selected object's corner and may
    // lie over others.
    if (handleRect().contains(pos)) {
        FDrag = Drag::Resize;
        FStartRect = FDesigner->selected()->rect;
        return;
    }
    // The topmost object under the pointer: the last drawn. Thin lines get a few pixels of grip.
    for (auto band = edited->bands.rbegin(); band != edited->bands.rend(); ++band)
        for (auto object = band->objects.rbegin(); object != band->objects.rend(); ++object)
            if (objectRect(*band, object->rect).adjusted(-3, -3, 3, 3).contains(pos)) {
                // The object is read again below, so selectObject must leave the template's bands
                // and objects in place.
                FDesigner->selectObject(object->name);
                FDrag = Drag::Move;
                FStartRect = object->rect;
                return;
            }
    // Reached only when no object was hit; selecting a band starts no drag.
    for (const ReportBand& band : edited->bands)
        if (bandRect(band).contains(pos)) {
            FDesigner->selectBand(band.name);
            return;
        }
    FDesigner->clearSelection();
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (FDrag == Drag::None || !(AEvent->buttons() & Qt::LeftButton))
        return;
    // Measured from the press rather than the last event, so errors don't add up: pressed at 10 mm
    // and now at 14, an object that began at 20 is sent to 24, however many events came between.
    const QPointF delta = toMm(AEvent->position()) - FPressMm;
    // Moving keeps the size; resizing keeps the top left corner and adds the delta to width and
    // height.
    if (FDrag == Drag::Move)
        FDesigner->setSelectedGeometry(FStartRect.translated(delta));
    else
        FDesigner->setSelectedGeometry(
            QRectF(FStartRect.topLeft(), FStartRect.size() + QSizeF(delta.x(), delta.y())));
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent*)
{
    // Nothing is left to apply, as each move has already passed its geometry to the designer.
    FDrag = Drag::None;
}

} // namespace zelvo
