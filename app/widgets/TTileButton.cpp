#include "TTileButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace zelvo {

TTileButton::TTileButton(QWidget* AParent) : QToolButton(AParent)
{
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

int TTileButton::iconSide() const
{
    // The caption keeps its line; the icon takes about 40 % of what is left.
    const QRect r = contentsRect();
    const int room = qMin(r.width(), r.height() - fontMetrics().height() - Spacing);
    return qBound(IconMin, room * 2 / 5, IconMax);
}

QRect TTileButton::iconRect() const
{
    const int side = iconSide();
    const int block = side + Spacing + fontMetrics().height();
    const QRect r = rect();
    return {r.left() + (r.width() - side) / 2, r.top() + (r.height() - block) / 2, side, side};
}

QRect TTileButton::captionRect() const
{
    const QRect icon = iconRect();
    return {rect().left(), icon.bottom() + 1 + Spacing, rect().width(), fontMetrics().height()};
}

void TTileButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    // The styled panel alone; the content is laid out here, not by the style.
    QStyleOptionToolButton panel;
    initStyleOption(&panel);
    panel.text.clear();
    panel.icon = QIcon();
    p.drawComplexControl(QStyle::CC_ToolButton, panel);

    // A white icon has no greyed form; a disabled tile shows it faded like
    // its caption.
    const QRect icon = iconRect();
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    if (FPictureIcon != this->icon().cacheKey() || FPictureSize != icon.size()) {
        FPicture = this->icon().pixmap(icon.size(), devicePixelRatio());
        FPictureIcon = this->icon().cacheKey();
        FPictureSize = icon.size();
    }
    p.drawPixmap(icon, FPicture);
    p.setOpacity(1.0);
    p.drawItemText(captionRect(), Qt::AlignCenter, palette(), isEnabled(), text(), QPalette::ButtonText);
}

void TTileButton::hideEvent(QHideEvent* AEvent)
{
    QToolButton::hideEvent(AEvent);
    FPicture = QPixmap();
    FPictureSize = QSize();
}

} // namespace zelvo
