#pragma once

#include "OrvelControls.h"

#include <QPointer>
#include <QStackedWidget>

class QParallelAnimationGroup;

namespace zelvo {

enum class TTransitionDirection
{
    Normal,
    Reversed
};

// A page control without visible headers: pages (TTabItem) are switched only
// by code, with or without a slide transition. Normal slides the new page in
// from the right, Reversed from the left. The active page changes at once and
// currentChanged() is emitted at once; the slide is only what the operator
// sees. Pages that are not shown are still laid out on every resize, so code
// may measure controls on any page.
class TTabControl : public QStackedWidget
{
    Q_OBJECT
public:
    explicit TTabControl(QWidget* AParent = nullptr);

    // Appends a page; AText is its (never drawn) header text.
    TTabItem* addTab(const QString& AName, const QString& AText);
    TTabItem* tab(int AIndex) const;
    QString tabText(int AIndex) const;

    TTabItem* activeTab() const { return tab(currentIndex()); }
    void setActiveTabWithTransition(TTabItem* ATab, TTransitionDirection ADirection);

    bool isSliding() const;
    // Length of a slide in milliseconds; 0 switches pages without animation.
    void setSlideDuration(int AMs) { FSlideMs = AMs; }

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void finishSlide();
    void layoutHiddenPages();

    int FSlideMs = 250;
    QPointer<QParallelAnimationGroup> FSlide;
    QPointer<QWidget> FLeaving;
};

} // namespace zelvo
