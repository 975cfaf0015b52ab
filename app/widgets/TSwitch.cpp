/*
 * Implements a checkable button drawn as a track with a moving knob. The toggled signal starts an
 * animation that moves FKnob between 0 and 1, and paintEvent derives both the knob's place and the
 * track's colour from FKnob. The checked state therefore changes at once, and only the picture
 * follows gradually.
 */
#include "TSwitch.h"

#include <QPainter>
#include <QVariantAnimation>

namespace zelvo {

TSwitch::TSwitch(QWidget* AParent) : QAbstractButton(AParent), FAnimation(new QVariantAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    FAnimation->setDuration(150);
    FAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(FAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& AValue) {
        FKnob = AValue.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool AOn) {
        FAnimation->stop();
        // Starting at the current knob position lets a switch toggled again in mid-slide turn back
        // smoothly.
        FAnimation->setStartValue(FKnob);
        FAnimation->setEndValue(AOn ? 1.0 : 0.0);
        if (isVisible())
            FAnimation->start();
        else {
            // Nobody sees the slide of an invisible switch, so the knob goes straight to its end.
            FKnob = AOn ? 1.0 : 0.0;
            update();
        }
    });
}

QSize TSwitch::sizeHint() const
{
    // As high as a finger needs.
    return {72, 48};
}

bool TSwitch::hitButton(const QPoint& APos) const
{
    // The whole widget reacts, including the space around the drawn track.
    return rect().contains(APos);
}

void TSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track is 1.8 times as wide as high, and the 4 pixels leave room for the focus ring. At
    // 72 x 48 this gives min(48, 40) - 4 = 36, a track of 64.8 x 36.
    const qreal h = qMin<qreal>(height(), width() / 1.8) - 4;
    const QRectF track((width() - h * 1.8) / 2, (height() - h) / 2, h * 1.8, h);

    const QColor off = palette().color(QPalette::Mid);
    const QColor on = palette().color(QPalette::Highlight);
    QColor fill;
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * FKnob,
                 off.greenF() + (on.greenF() - off.greenF()) * FKnob,
                 off.blueF() + (on.blueF() - off.blueF()) * FKnob);
    if (!isEnabled())
        fill.setAlphaF(0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, h / 2, h / 2);

    const qreal d = h - 6;
    // The knob keeps 3 pixels from the track on each side. For a 64.8 wide track d is 30, so it
    // travels 64.8 - 30 - 6 = 28.8.
    const QRectF knob(track.left() + 3 + (track.width() - d - 6) * FKnob, track.top() + 3, d, d);
    p.setBrush(QColor(255, 255, 255, isEnabled() ? 255 : 160));
    p.drawEllipse(knob);
    if (hasFocus()) {
        p.setPen(QPen(on, 2));
        // With the knob's brush still set, the ring would be filled and cover the switch.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), h / 2 + 1, h / 2 + 1);
    }
}

} // namespace zelvo
