#pragma once

#include <QPixmap>
#include <QToolButton>

namespace zelvo {

// A large touch tile: a tool button whose icon and caption are drawn as one
// block centred in the whole button, however large the button is made. The
// icon grows with the tile, within IconMin..IconMax pixels.
class TTileButton : public QToolButton
{
    Q_OBJECT
public:
    explicit TTileButton(QWidget* AParent = nullptr);

    static constexpr int IconMin = 32;
    static constexpr int IconMax = 180;
    // Side of the icon for the button's present size.
    int iconSide() const;
    // The area the icon and the caption are drawn in, centred in the button.
    QRect iconRect() const;
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    static constexpr int Spacing = 12;
    // The icon drawn at its present size, kept while the tile is on screen.
    QPixmap FPicture;
    qint64 FPictureIcon = 0;
    QSize FPictureSize;
};

} // namespace zelvo
