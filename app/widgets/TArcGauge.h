#pragma once

#include <QWidget>

namespace zelvo {

// A circular progress gauge: a 270 degree scale with the value drawn as an arc,
// the value in per cent in the middle and a free display text below it (the
// update download shows the megabytes received there). Values past the maximum
// keep their number but the arc stops at the end of the scale.
class TArcGauge : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QString displayText READ displayText WRITE setDisplayText)
public:
    explicit TArcGauge(QWidget* AParent = nullptr);

    double value() const { return FValue; }
    void setValue(double AValue);
    double minimum() const { return FMin; }
    double maximum() const { return FMax; }
    void setRange(double AMin, double AMax);
    QString displayText() const { return FDisplayText; }
    void setDisplayText(const QString& AText);

    // Part of the scale covered by the arc, 0 to 1.
    double fraction() const;

    QSize sizeHint() const override;

signals:
    void valueChanged(double AValue);

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    double FValue = 0;
    double FMin = 0;
    double FMax = 100;
    QString FDisplayText;
};

} // namespace zelvo
