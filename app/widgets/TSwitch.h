#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace zelvo {

// A touch-sized on/off switch: a rounded track with a knob that slides to the
// right when the switch is on. Checkable by construction; the knob animates on
// every state change, including changes made from code.
class TSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TSwitch(QWidget* AParent = nullptr);

    QSize sizeHint() const override;
    // Knob position between 0 (off) and 1 (on); follows the animation.
    qreal knobPosition() const { return FKnob; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    bool hitButton(const QPoint& APos) const override;

private:
    QVariantAnimation* FAnimation;
    qreal FKnob = 0;
};

} // namespace zelvo
