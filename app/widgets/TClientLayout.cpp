#include "TClientLayout.h"

#include <QChildEvent>
#include <QLayout>

namespace zelvo {

namespace {

// Gives every child widget the whole area. A layout (rather than a resize
// handler) so that the area is also arranged while it is not shown.
class FillLayout : public QLayout
{
public:
    using QLayout::QLayout;

    void addItem(QLayoutItem* AItem) override { delete AItem; }
    int count() const override { return 0; }
    QLayoutItem* itemAt(int) const override { return nullptr; }
    QLayoutItem* takeAt(int) override { return nullptr; }
    QSize sizeHint() const override { return {0, 0}; }

    void setGeometry(const QRect& ARect) override
    {
        QLayout::setGeometry(ARect);
        for (QObject* o : parentWidget()->children()) {
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
                w->setGeometry(ARect);
        }
    }
};

} // namespace

TClientLayout::TClientLayout(QWidget* AParent) : QWidget(AParent)
{
    auto* layout = new FillLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

bool TClientLayout::event(QEvent* AEvent)
{
    // A child added later (a frame laid over the area) fills it at once.
    if (AEvent->type() == QEvent::ChildAdded || AEvent->type() == QEvent::ChildPolished) {
        auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(AEvent)->child());
        if (w && !w->isWindow())
            w->setGeometry(rect());
    }
    return QWidget::event(AEvent);
}

} // namespace zelvo
