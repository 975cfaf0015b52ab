/*
 * Draws the whole switch from one number, FKnob, which sets both the place of the knob and the
 * colour of the track. A change of the checked state sends the animation from the present FKnob to
 * 0 or 1, and each step stores the new value and asks for a repaint. A switch that is not visible
 * takes the final value at once.
 */
#include "TSwitch.h"

#include <QPainter>
#include <QVariantAnimation>

namespace zelvo {

namespace {

// The focus ring: its width and its gap from the track, in pixels.
constexpr int KRingWidth = 4;
constexpr int KRingGap = 1;

} // namespace

TSwitch::TSwitch(QWidget* AParent) : QAbstractButton(AParent), FAnimation(new QVariantAnimation(this))
{
    // toggled(), which drives the knob, is emitted only by a checkable button.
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
        // Starts where the knob stands: toggled back at 0.6, it returns from 0.6 to 0 rather than
        // jumping to 1 first.
        FAnimation->setStartValue(FKnob);
        FAnimation->setEndValue(AOn ? 1.0 : 0.0);
        if (isVisible())
            FAnimation->start();
        else {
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
    // The room round the track reacts as well, not just the drawn shape.
    return rect().contains(APos);
}

void TSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Room round the track for the focus ring.
    const qreal h = qMin<qreal>(height(), width() / 1.8) - 2 * (KRingGap + KRingWidth);
    // At 72 x 48 the width decides: 72 / 1.8 = 40, less 10 for the ring on both sides, gives h =
    // 30 and a track of 54 x 30 at (9, 9).
    const QRectF track((width() - h * 1.8) / 2, (height() - h) / 2, h * 1.8, h);

    const QColor off = palette().color(QPalette::Mid);
    const QColor on = palette().color(QPalette::Highlight);
    QColor fill;
    // Mixes each channel in step with the knob: from 0.2 to 0.6, a knob at 0.5 gives 0.4.
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * FKnob,
                 off.greenF() + (on.greenF() - off.greenF()) * FKnob,
                 off.blueF() + (on.blueF() - off.blueF()) * FKnob);
    if (!isEnabled())
        fill.setAlphaF(0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, h / 2, h / 2);

    // Leaves 3 pixels round the knob. With h = 30 the knob is 24 wide and travels 54 - 24 - 6 = 24
    // pixels, from x = 12 to x = 36.
    const qreal d = h - 6;
    const QRectF knob(track.left() + 3 + (track.width() - d - 6) * FKnob, track.top() + 3, d, d);
    p.setBrush(QColor(255, 255, 255, isEnabled() ? 255 : 160));
    p.drawEllipse(knob);
    if (hasFocus()) {
        // The theme's focus ring, clear of the track so that it shows on either state.
        const qreal out = KRingGap + KRingWidth / 2.0;
        // The pen is centred 3 pixels outside the track, so its 4 pixels cover the distance from 1
        // to 5, exactly the room kept free above.
        p.setPen(QPen(QColor(0xff, 0xd1, 0x66), KRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track.adjusted(-out, -out, out, out), h / 2 + out, h / 2 + out);
    }
}

} // namespace zelvo
