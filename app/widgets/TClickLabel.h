#pragma once

#include "OrvelControls.h"

namespace zelvo {

// A label that reports double-clicks (the caption and the version text of the
// main window react to them).
class TClickLabel : public TLabel
{
    Q_OBJECT
public:
    using TLabel::TLabel;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
};

} // namespace zelvo
