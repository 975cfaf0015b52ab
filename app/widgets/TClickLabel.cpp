/*
 * Emits doubleClicked for the left button only, then passes every double-click to TLabel.
 */
#include "TClickLabel.h"

#include <QMouseEvent>

namespace zelvo {

void TClickLabel::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() == Qt::LeftButton)
        emit doubleClicked();
    TLabel::mouseDoubleClickEvent(AEvent);
}

} // namespace zelvo
