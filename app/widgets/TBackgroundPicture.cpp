/*
 * Draws an SVG background beneath a widget by filtering its paint events. Attach installs the
 * filter, and on each paint eventFilter fetches a pixmap for the current size from Picture and
 * stretches it over the widget. The pixmaps are shared through QPixmapCache, which may drop them;
 * Picture then renders them again.
 */
#include "TBackgroundPicture.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QWidget>

namespace zelvo {

namespace {

// Soft gradients and faint lines: drawn at half the size and stretched, the
// picture looks the same and costs a quarter.
constexpr int KScaleDown = 2;

QPixmap Picture(const QSize& ASize)
{
    // An empty widget would otherwise ask for a null pixmap, which a painter cannot open.
    const QSize size = (ASize / KScaleDown).expandedTo({1, 1});
    const QString key = QStringLiteral("zelvo-background-%1x%2").arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    static QSvgRenderer renderer(QStringLiteral(":/zelvo/background.svg"));
    pixmap = QPixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

void TBackgroundPicture::Attach(QWidget* AWidget)
{
    AWidget->setProperty("role", "background");
    // The widget is the filter's parent and deletes it along with itself.
    AWidget->installEventFilter(new TBackgroundPicture(AWidget));
}

bool TBackgroundPicture::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Paint) {
        auto* widget = static_cast<QWidget*>(AWatched);
        QPainter painter(widget);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(widget->rect(), Picture(widget->size()));
    }
    // Passing the event on lets the widget paint its own content over the picture.
    return false;
}

} // namespace zelvo
