#include "SvgIcon.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <memory>

namespace zelvo {

namespace {

// Pictures up to this many pixels are kept for all the icons of their file and size.
constexpr int KCachedArea = 64 * 64;

// One renderer a file, read at its first use (only the GUI thread draws icons).
QSvgRenderer& Renderer(const QString& AFileName)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    std::shared_ptr<QSvgRenderer>& renderer = renderers[AFileName];
    if (!renderer)
        renderer = std::make_shared<QSvgRenderer>(AFileName);
    return *renderer;
}

class TSvgIconEngine : public QIconEngine
{
public:
    explicit TSvgIconEngine(const QString& AFileName) : FFileName(AFileName) {}

    QIconEngine* clone() const override { return new TSvgIconEngine(FFileName); }
    QString key() const override { return QStringLiteral("zelvo-svg"); }
    bool isNull() override { return !Renderer(FFileName).isValid(); }

    // The picture's own proportions within ASize, as Qt's SVG icons have it.
    QSize actualSize(const QSize& ASize, QIcon::Mode, QIcon::State) override
    {
        const QSize size = Renderer(FFileName).defaultSize();
        return size.isEmpty() ? ASize : size.scaled(ASize, Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize& ASize, QIcon::Mode AMode, QIcon::State AState) override
    {
        const QSize size = actualSize(ASize, AMode, AState);
        if (size.isEmpty())
            return {};
        const QString cacheKey = QStringLiteral("zelvo-svg-%1-%2x%3-%4")
                                     .arg(FFileName)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(int(AMode));
        QPixmap pixmap;
        if (QPixmapCache::find(cacheKey, &pixmap))
            return pixmap;
        pixmap = QPixmap(size);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            Renderer(FFileName).render(&painter, QRectF(QPointF(0, 0), size));
        }
        // Greyed and selected forms come from the style, as for every other icon.
        if (AMode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(AMode, pixmap, &option);
        }
        // The tool bar's icons are drawn again at every repaint; a large picture (a tile's, the
        // login frame's) is kept by what shows it, and only as long as it shows it.
        if (size.width() * size.height() <= KCachedArea)
            QPixmapCache::insert(cacheKey, pixmap);
        return pixmap;
    }

    void paint(QPainter* APainter, const QRect& ARect, QIcon::Mode AMode, QIcon::State AState) override
    {
        const qreal scale = APainter->device()->devicePixelRatio();
        QPixmap picture = pixmap(ARect.size() * scale, AMode, AState);
        picture.setDevicePixelRatio(scale);
        const QSize size = picture.deviceIndependentSize().toSize();
        APainter->drawPixmap(QRect(ARect.topLeft() + QPoint((ARect.width() - size.width()) / 2,
                                                            (ARect.height() - size.height()) / 2),
                                   size),
                             picture);
    }

private:
    QString FFileName;
};

} // namespace

QIcon SvgIcon(const QString& AFileName)
{
    return QIcon(new TSvgIconEngine(AFileName));
}

} // namespace zelvo
