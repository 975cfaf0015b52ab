/*
 * Opens and closes the menu around one flag, FShowed, and one reused animation of the drawer's
 * geometry. The flag changes before the drawer moves, so a second showMaster() or hideMaster()
 * returns at once. The widget stays visible while the drawer slides out, and the finished handler
 * then hides it and emits hidden(). Both end positions come from drawerRect().
 */
#include "TMultiView.h"

#include "OrvelControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace zelvo {

TMultiView::TMultiView(QWidget* AParent)
    : QWidget(AParent), FDrawer(new QFrame(this)), FSlide(new QPropertyAnimation(FDrawer, "geometry", this))
{
    FDrawer->setProperty("role", "drawer");
    FDrawer->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(FDrawer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FSlide->setDuration(200);
    FSlide->setEasingCurve(QEasingCurve::OutCubic);
    // Runs after a slide in either direction, and FShowed tells which. stop() before the end does
    // not emit finished, so a closing that is turned back into an opening never hides the menu.
    connect(FSlide, &QAbstractAnimation::finished, this, [this] {
        if (!FShowed) {
            hide();
            emit hidden();
        }
    });
    hide();
}

void TMultiView::setMasterButton(QAbstractButton* AButton)
{
    if (FMaster == AButton)
        return;
    // Without this the previous button would still open the menu.
    disconnect(FMasterConnection);
    FMaster = AButton;
    if (AButton)
        FMasterConnection = connect(AButton, &QAbstractButton::clicked, this, &TMultiView::showMaster);
}

void TMultiView::setDrawerWidth(int AWidth)
{
    FWidth = AWidth;
    if (FShowed)
        FDrawer->setGeometry(drawerRect(true));
}

void TMultiView::setPopoverHeight(int AHeight)
{
    FPopoverHeight = AHeight;
    if (FShowed)
        FDrawer->setGeometry(drawerRect(true));
}

QRect TMultiView::drawerRect(bool AOpen) const
{
    // A popover of 300 stays 300 in an area 800 high, but is cut to 200 in one 200 high.
    const int h = FPopoverHeight > 0 ? qMin(FPopoverHeight, height()) : height();
    // Closed, a drawer 200 wide starts at x = -200, so it ends just short of the visible area.
    return {AOpen ? 0 : -FWidth, 0, FWidth, h};
}

void TMultiView::showMaster()
{
    if (!FMaster || FShowed)
        return;
    FShowed = true;
    // FShowed is already set, so a slot may not reopen the menu; the rectangles are computed
    // afterwards, so a width set by a slot still counts for this slide.
    emit startShowing();
    FSlide->stop();
    FDrawer->setGeometry(drawerRect(false));
    show();
    raise();
    // Opened by a key or a tap, the menu has the focus, so that arrows, Return and Escape work
    // in it at once.
    FocusFirstWithin(FDrawer);
    FSlide->setStartValue(drawerRect(false));
    FSlide->setEndValue(drawerRect(true));
    FSlide->start();
}

void TMultiView::hideMaster()
{
    if (!FShowed)
        return;
    FShowed = false;
    FSlide->stop();
    // The focus goes back where the menu came from rather than to what the menu covered.
    if (QWidget* focus = QApplication::focusWidget();
        focus && FDrawer->isAncestorOf(focus) && FMaster && FMaster->isVisible())
        FMaster->setFocus(Qt::OtherFocusReason);
    if (!isVisible()) {
        emit hidden();
        return;
    }
    // From where the drawer is now: closed half way through opening, at x = -80 say, it goes on
    // from -80 to -200 without a jump.
    FSlide->setStartValue(FDrawer->geometry());
    FSlide->setEndValue(drawerRect(false));
    FSlide->start();
}

void TMultiView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 90));
}

void TMultiView::mousePressEvent(QMouseEvent* AEvent)
{
    // Presses that the drawer's controls leave unhandled arrive here too, and must not close the
    // menu.
    if (!FDrawer->geometry().contains(AEvent->position().toPoint()))
        hideMaster();
}

bool TMultiView::focusNextPrevChild(bool ANext)
{
    return isVisible() ? FocusNextWithin(FDrawer, ANext) : QWidget::focusNextPrevChild(ANext);
}

void TMultiView::resizeEvent(QResizeEvent*)
{
    if (FSlide->state() != QAbstractAnimation::Running)
        FDrawer->setGeometry(drawerRect(FShowed));
}

} // namespace zelvo
