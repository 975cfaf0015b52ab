#include "TOverlaySlide.h"

#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

namespace zelvo {

TOverlaySlide::TOverlaySlide(QWidget* AFrame)
    : QObject(AFrame), FFrame(AFrame), FAnimation(new QPropertyAnimation(AFrame, "pos", this))
{
    FAnimation->setDuration(DurationMs);
    FAnimation->setEasingCurve(QEasingCurve::Linear);
    // Decided when a slide ends, by which slide it was: a slide stopped half way does not report
    // its end, so a hide tied to the slide out would stay pending and hide the frame at the end of
    // the next slide in.
    connect(FAnimation, &QPropertyAnimation::finished, FFrame, [this] {
        if (FOut)
            FFrame->hide();
    });
}

void TOverlaySlide::In()
{
    const QWidget* parent = FFrame->parentWidget();
    FFrame->setGeometry(0, parent->height(), parent->width(), parent->height());
    FFrame->show();
    FFrame->raise();
    FAnimation->stop();
    FOut = false;
    FAnimation->setStartValue(FFrame->pos());
    FAnimation->setEndValue(QPoint(0, 0));
    FAnimation->start();

    // A timer rather than a pool task: a worker waiting for this thread would hold one of the
    // few pool threads that painting and the frame's own tasks may need meanwhile.
    QTimer::singleShot(DurationMs, this, [this] {
        if (FFrame->isVisible() && FAnimation->endValue().toPoint().y() == 0)
            FFrame->setGeometry(FFrame->parentWidget()->rect());
    });
}

void TOverlaySlide::Out()
{
    FAnimation->stop();
    FOut = true;
    FAnimation->setStartValue(FFrame->pos());
    FAnimation->setEndValue(QPoint(0, -FFrame->height()));
    FAnimation->start();
}

} // namespace zelvo
