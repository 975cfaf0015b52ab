#include "TClientLayout.h"

#include <QChildEvent>

namespace zelvo {

TClientLayout::TClientLayout(QWidget* AParent) : QWidget(AParent) {}

bool TClientLayout::event(QEvent* AEvent)
{
    if (AEvent->type() == QEvent::ChildAdded || AEvent->type() == QEvent::ChildPolished) {
        if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(AEvent)->child()); w && !w->isWindow())
            w->setGeometry(rect());
    }
    return QWidget::event(AEvent);
}

void TClientLayout::resizeEvent(QResizeEvent*)
{
    fill();
}

void TClientLayout::fill()
{
    for (QObject* o : children()) {
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
            w->setGeometry(rect());
    }
}

} // namespace zelvo
