/*
 * Makes a push button parented to AParent, passes it through Named and sets its cursor.
 */
#include "PageButton.h"

#include "OrvelControls.h"

#include <QPushButton>

namespace zelvo {

QPushButton* Button(QWidget* AParent, const char* AName, const QString& AText)
{
    auto* b = Named(new QPushButton(AText, AParent), AName);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace zelvo
