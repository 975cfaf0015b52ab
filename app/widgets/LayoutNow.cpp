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
        if (QLayout* l = w->layout()) {
            l->invalidate();
            l->activate();
        }
    }
}

} // namespace zelvo
