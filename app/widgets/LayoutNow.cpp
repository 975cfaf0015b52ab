#include "LayoutNow.h"

#include <QLayout>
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
    }
}

} // namespace zelvo
