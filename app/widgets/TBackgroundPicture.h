#pragma once

#include <QObject>

class QSize;
class QWidget;

namespace zelvo {

// Paints the background picture, stretched, under a widget's own painting.
// The picture is drawn when a widget first paints, not when the style sheet
// is applied, and drawn once per size for all the widgets that show it. It is
// kept while one of them is on screen: the home page's picture takes a
// megabyte, and the counter spends most of its time on other pages.
class TBackgroundPicture : public QObject
{
    Q_OBJECT
public:
    // Shows the picture under AWidget (and gives it the role "background" for the theme).
    static void Attach(QWidget* AWidget);
    ~TBackgroundPicture() override;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    explicit TBackgroundPicture(QWidget* AWidget);
    // Whether a widget other than AExcept shows the picture at size ASize.
    static bool ShownElsewhere(const QWidget* AExcept, const QSize& ASize);
};

} // namespace zelvo
