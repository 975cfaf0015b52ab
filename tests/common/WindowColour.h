#pragma once

// What a black-box test sees of a window in its screenshot: the mean colour of its middle, which
// tells the login and update frames (they darken the whole page) from the pages themselves.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QtGlobal>

inline QColor MiddleColour(const QImage& AImage)
{
    const QRect middle(AImage.width() / 8, AImage.height() / 4, AImage.width() * 3 / 4, AImage.height() / 2);
    qint64 red = 0, green = 0, blue = 0, count = 0;
    for (int y = middle.top(); y <= middle.bottom(); y += 4)
        for (int x = middle.left(); x <= middle.right(); x += 4) {
            const QColor pixel = AImage.pixelColor(x, y);
            red += pixel.red();
            green += pixel.green();
            blue += pixel.blue();
            ++count;
        }
    return count == 0 ? QColor() : QColor(red / count, green / count, blue / count);
}

// How far apart two colours are: the sum of their channels' differences.
inline int ColourDistance(const QColor& A, const QColor& B)
{
    return qAbs(A.red() - B.red()) + qAbs(A.green() - B.green()) + qAbs(A.blue() - B.blue());
}
