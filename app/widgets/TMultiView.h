#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QFrame;
class QPropertyAnimation;

namespace zelvo {

// A slide-in menu. The widget covers its target area (it is meant to fill the
// same parent as the target) and, while shown, dims it and slides a drawer in
// from the left. It opens only through its master button: without one,
// showMaster() does nothing, which is how a page locks the menu. A tap on the
// dimmed area closes it. While shown it has the focus, which returns to the
// master button when it closes.
class TMultiView : public QWidget
{
    Q_OBJECT
public:
    explicit TMultiView(QWidget* AParent = nullptr);

    // The drawer that holds the menu's controls (it has a vertical layout).
    QFrame* drawer() const { return FDrawer; }

    QAbstractButton* masterButton() const { return FMaster; }
    void setMasterButton(QAbstractButton* AButton);

    QWidget* target() const { return FTarget; }
    void setTarget(QWidget* ATarget) { FTarget = ATarget; }

    int drawerWidth() const { return FWidth; }
    void setDrawerWidth(int AWidth);
    // Height of the drawer; 0 lets it run the full height of the menu area.
    int popoverHeight() const { return FPopoverHeight; }
    void setPopoverHeight(int AHeight);

    bool isShowed() const { return FShowed; }

public slots:
    void showMaster();
    void hideMaster();

signals:
    // Emitted before the drawer appears, so its contents can be prepared.
    void startShowing();
    void hidden();

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    // While the menu is shown, Tab runs round its drawer.
    bool focusNextPrevChild(bool ANext) override;

private:
    QRect drawerRect(bool AOpen) const;

    QFrame* FDrawer;
    QPropertyAnimation* FSlide;
    QPointer<QAbstractButton> FMaster;
    QPointer<QWidget> FTarget;
    QMetaObject::Connection FMasterConnection;
    int FWidth = 200;
    int FPopoverHeight = 0;
    bool FShowed = false;
};

} // namespace zelvo
