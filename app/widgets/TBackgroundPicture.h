#pragma once

#include <QObject>

class QWidget;

namespace zelvo {

// Paints the background picture, stretched, under a widget's own painting.
// The picture is drawn when a widget first paints, not when the style sheet
// is applied, and drawn once per size for all the widgets that show it.
class TBackgroundPicture : public QObject
{
    Q_OBJECT
public:
    // Shows the picture under AWidget (and gives it the role "background" for the theme).
    static void Attach(QWidget* AWidget);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    using QObject::QObject;
};

} // namespace zelvo
