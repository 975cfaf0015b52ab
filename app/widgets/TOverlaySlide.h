#pragma once

#include <QObject>

class QPropertyAnimation;
class QWidget;

namespace zelvo {

// Slides a frame over its parent: in from below, out through the top. Between the slides the
// frame fills its parent, so that it follows resizing; out of view it stays hidden, so that
// filling the parent on a resize does not bring it back.
class TOverlaySlide : public QObject
{
    Q_OBJECT

public:
    static constexpr int DurationMs = 200;

    explicit TOverlaySlide(QWidget* AFrame);

    void In();
    void Out();

private:
    QWidget* FFrame;
    QPropertyAnimation* FAnimation;
    bool FOut = false;
};

} // namespace zelvo
