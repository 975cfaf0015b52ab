#include "TBackgroundPicture.h"

#include <QEvent>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QResizeEvent>
#include <QSvgRenderer>
#include <QWidget>

namespace zelvo {

namespace {

// Soft gradients and faint lines: drawn at half the size and stretched, the
// picture looks the same and costs a quarter.
constexpr int KScaleDown = 2;

QSize PictureSize(const QSize& AWidgetSize)
{
    return (AWidgetSize / KScaleDown).expandedTo({1, 1});
}

QString PictureKey(const QSize& AWidgetSize)
{
    const QSize size = PictureSize(AWidgetSize);
    return QStringLiteral("zelvo-background-%1x%2").arg(size.width()).arg(size.height());
}

QPixmap Picture(const QSize& AWidgetSize)
{
    const QString key = PictureKey(AWidgetSize);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    static QSvgRenderer renderer(QStringLiteral(":/zelvo/background.svg"));
    const QSize size = PictureSize(AWidgetSize);
    pixmap = QPixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// The widgets the picture is attached to (only the GUI thread paints them).
QList<const QWidget*>& Attached()
{
    static QList<const QWidget*> widgets;
    return widgets;
}

} // namespace

void TBackgroundPicture::Attach(QWidget* AWidget)
{
    AWidget->setProperty("role", "background");
    // The widget is the filter's parent and deletes it along with itself.
    AWidget->installEventFilter(new TBackgroundPicture(AWidget));
}

TBackgroundPicture::TBackgroundPicture(QWidget* AWidget) : QObject(AWidget)
{
    Attached().append(AWidget);
}

TBackgroundPicture::~TBackgroundPicture()
{
    Attached().removeOne(static_cast<const QWidget*>(parent()));
}

bool TBackgroundPicture::ShownElsewhere(const QWidget* AExcept, const QSize& ASize)
{
    for (const QWidget* widget : Attached())
        if (widget != AExcept && widget->isVisible() && PictureSize(widget->size()) == PictureSize(ASize))
            return true;
    return false;
}

bool TBackgroundPicture::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    auto* widget = static_cast<QWidget*>(AWatched);
    switch (AEvent->type()) {
    case QEvent::Paint: {
        QPainter painter(widget);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(widget->rect(), Picture(widget->size()));
        break;
    }
    case QEvent::Hide:
        if (!ShownElsewhere(widget, widget->size()))
            QPixmapCache::remove(PictureKey(widget->size()));
        break;
    case QEvent::Resize: {
        // The picture of the size left behind is drawn again if a widget takes that size again.
        const QSize old = static_cast<QResizeEvent*>(AEvent)->oldSize();
        if (old.isValid() && !ShownElsewhere(widget, old))
            QPixmapCache::remove(PictureKey(old));
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace zelvo
