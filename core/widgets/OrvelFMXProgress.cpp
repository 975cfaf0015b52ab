// The busy indicator's count of the work in flight.

#include "OrvelFMXControls.h"

#include <QPointer>
#include <QWidget>

namespace zelvo {

void BeginProgress(QWidget* AProgressIndicator)
{
    if (!AProgressIndicator)
        return;
    if (!IsMainThread()) {
        QPointer<QWidget> indicator = AProgressIndicator;
        Synchronize([indicator] { BeginProgress(indicator); });
        return;
    }
    // The indicator's own flags, not the window's: the count must hold while
    // the window itself is not shown yet.
    if (!AProgressIndicator->isHidden() && !AProgressIndicator->testAttribute(Qt::WA_Disabled)) {
        SetTag(AProgressIndicator, GetTag(AProgressIndicator) + 1);
        return;
    }
    SetTag(AProgressIndicator, 1);
    AProgressIndicator->setEnabled(true);
    AProgressIndicator->setVisible(true);
}

void EndProgress(QWidget* AProgressIndicator)
{
    if (!AProgressIndicator)
        return;
    if (!IsMainThread()) {
        QPointer<QWidget> indicator = AProgressIndicator;
        Synchronize([indicator] { EndProgress(indicator); });
        return;
    }
    const int count = GetTag(AProgressIndicator) - 1;
    SetTag(AProgressIndicator, count);
    if (count <= 0) {
        AProgressIndicator->setVisible(false);
        AProgressIndicator->setEnabled(false);
    }
}

} // namespace zelvo
