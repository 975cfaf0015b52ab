#include "LayoutNow.h"

#include <QLayout>
#include <QStackedWidget>
#include <QWidget>

namespace zelvo {

void LayoutNow(QWidget* ARoot)
{
    // findChildren lists a parent before its children, so each layout works
    // with the size its parent layout has just given.
    QList<QWidget*> widgets{ARoot};
    widgets += ARoot->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        // A control under a page that was never shown still counts as hidden
        // and would get no place; mark it shown, as showing the page would.
        if (w != ARoot && !w->isWindow() && w->testAttribute(Qt::WA_WState_Hidden) &&
            !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            w->setVisible(true);
        if (QLayout* l = w->layout()) {
            l->invalidate();
            l->activate();
        }
        // A stack sizes only its current page; the others follow its size
        // here, before their own layouts run.
        if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
            for (int i = 0; i < stack->count(); ++i)
                stack->widget(i)->setGeometry(stack->contentsRect());
        }
    }
}

} // namespace zelvo
