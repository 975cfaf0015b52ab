#pragma once

#include <QWidget>

namespace zelvo {

// An area whose child widgets all fill it, stacked in creation order (the last
// one on top). The page control, the slide-in menu and the frames laid over
// the window (login, update) live in one; a frame only has to be created with
// the area as its parent.
class TClientLayout : public QWidget
{
    Q_OBJECT
public:
    explicit TClientLayout(QWidget* AParent = nullptr);

protected:
    bool event(QEvent* AEvent) override;
};

} // namespace zelvo
