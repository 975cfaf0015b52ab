/*
 * Shows a number as an arc over a round scale, with the rounded number and a free text inside the
 * ring. The setters store their input and request a repaint; paintEvent reads it all back and
 * takes the arc's length from fraction(). Only the arc is limited to the range, since FValue
 * itself is stored as given.
 */
#include "TArcGauge.h"

#include <QPainter>
#include <QPainterPath>

namespace zelvo {

namespace {
constexpr double StartAngle = 225; // degrees, counter-clockwise from three o'clock
constexpr double SweepAngle = 270;
} // namespace

TArcGauge::TArcGauge(QWidget* AParent) : QWidget(AParent) {}

void TArcGauge::setValue(double AValue)
{
    // qFuzzyCompare works relative to its operands and is no use against 0, hence the added 1. An
    // unchanged value neither repaints nor emits, so two objects bound to each other do not loop.
    if (qFuzzyCompare(AValue + 1, FValue + 1))
        return;
    FValue = AValue;
    update();
    emit valueChanged(FValue);
}

void TArcGauge::setRange(double AMin, double AMax)
{
    FMin = AMin;
    // A maximum below the minimum collapses to an empty range, for which fraction() returns 0
    // instead of dividing by zero.
    FMax = qMax(AMin, AMax);
    update();
}

void TArcGauge::setDisplayText(const QString& AText)
{
    FDisplayText = AText;
    update();
}

double TArcGauge::fraction() const
{
    if (FMax <= FMin)
        return 0;
    return qBound(0.0, (FValue - FMin) / (FMax - FMin), 1.0);
}

QSize TArcGauge::sizeHint() const
{
    return {238, 238};
}

void TArcGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const qreal pen = qMax<qreal>(6, side / 12);
    // The stroke is centred on this rectangle's edge, so the inset keeps its outer half inside the
    // widget.
    const QRectF ring((width() - side) / 2 + pen, (height() - side) / 2 + pen, side - 2 * pen,
                      side - 2 * pen);

    QPen track(palette().color(QPalette::Mid), pen, Qt::SolidLine, Qt::RoundCap);
    p.setPen(track);
    // Qt counts arcs in sixteenths of a degree, and a negative span runs clockwise: from the lower
    // left over the top to the lower right.
    p.drawArc(ring, int(StartAngle * 16), int(-SweepAngle * 16));

    if (fraction() > 0) {
        QPen arc(palette().color(QPalette::Highlight), pen, Qt::SolidLine, Qt::RoundCap);
        p.setPen(arc);
        p.drawArc(ring, int(StartAngle * 16), int(-SweepAngle * fraction() * 16));
    }

    p.setPen(palette().color(QPalette::WindowText));
    QFont big = font();
    big.setPixelSize(qMax(10, int(side / 5)));
    big.setBold(true);
    p.setFont(big);
    const QRectF upper(ring.left(), ring.top(), ring.width(), ring.height() * 0.6);
    p.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom,
               QString::number(qRound(FValue)) + QStringLiteral(" %"));

    QFont small = font();
    small.setPixelSize(qMax(8, int(side / 14)));
    p.setFont(small);
    const QRectF lower(ring.left(), upper.bottom(), ring.width(), ring.height() * 0.25);
    p.drawText(lower, Qt::AlignHCenter | Qt::AlignTop, FDisplayText);
}

} // namespace zelvo
