/*
 * Draws a ring of spokes whose bright spot goes round once a second. A looping animation, started
 * by showEvent and stopped by hideEvent, drives FStep, and paintEvent turns FStep into the opacity
 * of each spoke. A repaint is requested only when FStep changes, so about twelve times a second
 * however often the animation ticks.
 */
#include "TAniIndicator.h"

#include <QPainter>
#include <QVariantAnimation>

namespace zelvo {

namespace {
constexpr int Spokes = 12;
}

TAniIndicator::TAniIndicator(QWidget* AParent) : QWidget(AParent), FAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FAnimation->setStartValue(0);
    FAnimation->setEndValue(Spokes);
    FAnimation->setDuration(1000);
    FAnimation->setLoopCount(-1);
    connect(FAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& AValue) {
        // The animation also reaches its end value 12, which is the same position as 0; the
        // remainder keeps FStep in 0 to 11.
        const int step = AValue.toInt() % Spokes;
        if (step != FStep) {
            FStep = step;
            update();
        }
    });
}

bool TAniIndicator::isRunning() const
{
    return FAnimation->state() == QAbstractAnimation::Running;
}

QSize TAniIndicator::sizeHint() const
{
    return {36, 36};
}

void TAniIndicator::showEvent(QShowEvent*)
{
    FAnimation->start();
}

void TAniIndicator::hideEvent(QHideEvent*)
{
    FAnimation->stop();
}

void TAniIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    QColor c = palette().color(QPalette::WindowText);
    QPen pen(c, qMax<qreal>(2, side / 12), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < Spokes; ++i) {
        // The spoke at the current step is the brightest; the ones behind it fade out.
        const int age = (FStep - i + Spokes) % Spokes;
        // Age 0 is opaque and age 11 still has 1 - 11 * 0.8 / 12, about 0.27, so no spoke
        // disappears.
        c.setAlphaF(1.0 - age * 0.8 / Spokes);
        pen.setColor(c);
        p.setPen(pen);
        p.save();
        p.rotate(i * 360.0 / Spokes);
        p.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.42));
        p.restore();
    }
}

} // namespace zelvo
