#include "ReportRenderer.h"

#include "QrCode.h"
#include "ReportError.h"

#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>

namespace zelvo {

namespace {

// The space between a memo's frame and its text.
constexpr double TextGapX = 0.5;
constexpr double TextGapY = 0.25;
constexpr double RoundRectRadius = 2.0;

QPen penOf(const ReportObject& AObject, const MmScale& AScale)
{
    if (AObject.penWidth <= 0 || !AObject.penColor.isValid())
        return Qt::NoPen;
    QPen pen(AObject.penColor);
    pen.setWidthF(std::max(AObject.penWidth * AScale.y, 1.0));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void renderMemo(QPainter& APainter, const ReportObject& AObject, const QRectF& ARect, const MmScale& AScale)
{
    if (!AObject.text.isEmpty()) {
        QFont font = AObject.font.toQFont();
        // Point sizes resolve through the device's dpi; scale them so the text keeps its size in mm.
        const double deviceDpi = APainter.device() ? APainter.device()->logicalDpiY() : 96.0;
        font.setPointSizeF(AObject.font.pointSize * AScale.y * 25.4 / deviceDpi);
        APainter.setFont(font);
        APainter.setPen(AObject.font.color);
        const QRectF textRect = ARect.adjusted(TextGapX * AScale.x, TextGapY * AScale.y, -TextGapX * AScale.x,
                                               -TextGapY * AScale.y);
        // Text that does not fit is clipped to its rectangle by drawText itself, and only then: a
        // clip of our own around every memo doubled the page's drawing commands.
        APainter.drawText(textRect, int(AObject.alignment) | Qt::TextWordWrap, AObject.text);
    }
    if (AObject.frame != FrameNone) {
        APainter.setPen(penOf(AObject, AScale));
        if (AObject.frame & FrameLeft)
            APainter.drawLine(ARect.topLeft(), ARect.bottomLeft());
        if (AObject.frame & FrameTop)
            APainter.drawLine(ARect.topLeft(), ARect.topRight());
        if (AObject.frame & FrameRight)
            APainter.drawLine(ARect.topRight(), ARect.bottomRight());
        if (AObject.frame & FrameBottom)
            APainter.drawLine(ARect.bottomLeft(), ARect.bottomRight());
    }
}

void renderPicture(QPainter& APainter, const ReportPicture& APicture, const QRectF& ARect)
{
    QSizeF natural = APicture.svg() ? QSizeF(APicture.svg()->defaultSize()) : QSizeF(APicture.image().size());
    if (natural.isEmpty())
        return;
    // Keep the aspect ratio and centre the picture in its frame.
    natural.scale(ARect.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), natural);
    target.moveCenter(ARect.center());
    if (APicture.svg())
        APicture.svg()->render(&APainter, target);
    else
        APainter.drawImage(target, APicture.image());
}

// The symbol at its module size, centred in its frame and smaller only where the frame is too
// small. Modules of whole device pixels, all alike, on whole pixels: a thermal printer's dots then
// give every module the same width, which readers need.
void renderQrSymbol(QPainter& APainter, const QrSymbol& ASymbol, double AModuleSize, const QRectF& ARect,
                    const MmScale& AScale)
{
    const int modules = ASymbol.size() + 2 * QrQuietZone;
    // The module in millimetres that fits the frame, then in device pixels along each axis.
    const double mm =
        std::min({AModuleSize, ARect.width() / AScale.x / modules, ARect.height() / AScale.y / modules});
    const auto pixels = [&](double APixelsPerMm, double AFrame) {
        const double wanted = mm * APixelsPerMm;
        if (wanted < 1)
            return wanted;
        return std::clamp(std::round(wanted), 1.0, std::max(1.0, std::floor(AFrame / modules)));
    };
    const QSizeF module(pixels(AScale.x, ARect.width()), pixels(AScale.y, ARect.height()));
    QPointF corner = ARect.center() - QPointF(module.width(), module.height()) * modules / 2.0;
    if (module.width() >= 1 && module.height() >= 1)
        corner = QPointF(std::round(corner.x()), std::round(corner.y()));
    APainter.setRenderHint(QPainter::Antialiasing, false);
    APainter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    APainter.drawImage(QRectF(corner, module * modules), ASymbol.image());
}

void renderQrCode(QPainter& APainter, const ReportObject& AObject, const QRectF& ARect, const MmScale& AScale)
{
    std::shared_ptr<const QrSymbol> symbol = AObject.qr;
    // The designer draws the raw content: the code of its expression text.
    if (!symbol) {
        try {
            symbol = QrSymbol::encode(AObject.text);
        } catch (const EReportError&) {
            symbol = nullptr;
        }
    }
    if (symbol) {
        renderQrSymbol(APainter, *symbol, AObject.moduleSize, ARect, AScale);
        return;
    }
    // A content no QR code holds: a crossed frame marks the place.
    if (AObject.text.isEmpty())
        return;
    APainter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    APainter.drawRect(ARect);
    APainter.drawLine(ARect.topLeft(), ARect.bottomRight());
    APainter.drawLine(ARect.topRight(), ARect.bottomLeft());
}

} // namespace

MmScale MmScale::of(const QPaintDevice& ADevice)
{
    return MmScale{ADevice.logicalDpiX() / 25.4, ADevice.logicalDpiY() / 25.4, QPointF()};
}

void renderObject(QPainter& APainter, const ReportObject& AObject, const MmScale& AScale,
                  const QPointF& AOriginMm)
{
    const QRectF rect = AScale.map(AObject.rect.translated(AOriginMm));
    APainter.save();
    APainter.setRenderHint(QPainter::Antialiasing);
    APainter.setBrush(Qt::NoBrush);
    switch (AObject.kind) {
    case ReportObject::Kind::Memo:
        renderMemo(APainter, AObject, rect, AScale);
        break;
    case ReportObject::Kind::Picture:
        if (AObject.picture)
            renderPicture(APainter, *AObject.picture, rect);
        break;
    case ReportObject::Kind::Line:
        APainter.setPen(penOf(AObject, AScale));
        APainter.drawLine(rect.topLeft(), rect.bottomRight());
        break;
    case ReportObject::Kind::Shape:
        APainter.setPen(penOf(AObject, AScale));
        if (AObject.fillColor.isValid())
            APainter.setBrush(AObject.fillColor);
        if (AObject.shape == ReportObject::ShapeKind::Ellipse)
            APainter.drawEllipse(rect);
        else if (AObject.shape == ReportObject::ShapeKind::RoundRect)
            APainter.drawRoundedRect(rect, RoundRectRadius * AScale.x, RoundRectRadius * AScale.y);
        else
            APainter.drawRect(rect);
        break;
    case ReportObject::Kind::QrCode:
        renderQrCode(APainter, AObject, rect, AScale);
        break;
    }
    APainter.restore();
}

void renderPage(QPainter& APainter, const PreparedPage& APage, const MmScale& AScale)
{
    for (const ReportObject& object : APage.objects)
        renderObject(APainter, object, AScale);
}

} // namespace zelvo
