/*
 * Switches the stack's page first and then, if a slide is wanted, moves the old and the new page
 * side by side as decoration. finishSlide() brings the pages to rest; it runs before a transition,
 * at the end of a slide and before a resize, so none of these starts from pages half way across.
 */
#include "TTabControl.h"

#include "LayoutNow.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace zelvo {

TTabControl::TTabControl(QWidget* AParent) : QStackedWidget(AParent) {}

TTabItem* TTabControl::addTab(const QString& AName, const QString& AText)
{
    auto* page = new TTabItem(this);
    page->setObjectName(AName);
    page->setProperty("Text", AText);
    // Lets a style sheet paint the background of a plain QWidget subclass.
    page->setAttribute(Qt::WA_StyledBackground);
    addWidget(page);
    return page;
}

TTabItem* TTabControl::tab(int AIndex) const
{
    // An index out of range gives null, since widget() returns null for it.
    return qobject_cast<TTabItem*>(widget(AIndex));
}

QString TTabControl::tabText(int AIndex) const
{
    const QWidget* page = widget(AIndex);
    return page ? page->property("Text").toString() : QString();
}

bool TTabControl::isSliding() const
{
    // The group deletes itself when it stops, and the QPointer then reads as null.
    return FSlide && FSlide->state() == QAbstractAnimation::Running;
}

void TTabControl::setActiveTabWithTransition(TTabItem* ATab, TTransitionDirection ADirection)
{
    // Comes first, so a slide under way is cut short even when the request is then ignored: a null
    // or foreign page has index -1.
    finishSlide();
    const int to = indexOf(ATab);
    QWidget* oldPage = currentWidget();
    if (to < 0 || ATab == oldPage)
        return;
    const bool animate = FSlideMs > 0 && isVisible() && oldPage;
    setCurrentIndex(to);
    if (!animate)
        return;

    // The stack has already hidden the old page; keep it on screen while it
    // slides out.
    const int w = width();
    // With a width of 800, Normal moves the new page from 800 to 0 and the old one from 0 to -800;
    // Reversed swaps the signs.
    const int sign = ADirection == TTransitionDirection::Normal ? 1 : -1;
    FLeaving = oldPage;
    oldPage->show();
    ATab->move(sign * w, 0);
    ATab->raise();

    FSlide = new QParallelAnimationGroup(this);
    auto* in = new QPropertyAnimation(ATab, "pos", FSlide);
    in->setStartValue(QPoint(sign * w, 0));
    in->setEndValue(QPoint(0, 0));
    auto* out = new QPropertyAnimation(oldPage, "pos", FSlide);
    out->setStartValue(QPoint(0, 0));
    out->setEndValue(QPoint(-sign * w, 0));
    for (auto* a : {in, out}) {
        a->setDuration(FSlideMs);
        a->setEasingCurve(QEasingCurve::OutCubic);
    }
    connect(FSlide, &QAbstractAnimation::finished, this, &TTabControl::finishSlide);
    FSlide->start(QAbstractAnimation::DeleteWhenStopped);
}

void TTabControl::finishSlide()
{
    // When called by finished, the group has already stopped and this is skipped.
    if (isSliding())
        FSlide->stop();
    // The leaving page may have become current again through a plain setCurrentIndex(); hiding it
    // would then blank the control.
    if (FLeaving && FLeaving != currentWidget())
        FLeaving->hide();
    FLeaving = nullptr;
    if (QWidget* page = currentWidget())
        page->move(0, 0);
    for (int i = 0; i < count(); ++i)
        widget(i)->move(0, 0);
}

void TTabControl::layoutHiddenPages()
{
    // The stack sizes only its current page; the others are sized here.
    for (int i = 0; i < count(); ++i) {
        widget(i)->setGeometry(contentsRect());
        LayoutNow(widget(i));
    }
}

void TTabControl::resizeEvent(QResizeEvent* AEvent)
{
    // The slide's end points were computed from the old width.
    finishSlide();
    QStackedWidget::resizeEvent(AEvent);
    layoutHiddenPages();
}

} // namespace zelvo
