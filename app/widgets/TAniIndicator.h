#pragma once

#include <QWidget>

class QVariantAnimation;

namespace zelvo {

// The busy indicator: a ring of spokes that turns while the indicator is shown.
// The animation runs only while the widget is visible, so a hidden indicator
// costs no timer ticks.
class TAniIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit TAniIndicator(QWidget* AParent = nullptr);

    bool isRunning() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    QVariantAnimation* FAnimation;
    int FStep = 0;
};

} // namespace zelvo
