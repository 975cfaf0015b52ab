/*
 * Wraps the Fusion style and supplies the two tool bar extension arrows itself. standardIcon takes
 * the picture paths from ExtensionPictures and decodes each into one icon, while requests for
 * other icons go to the base class. Nothing is cached here, so each request for an arrow reads its
 * files again.
 */
#include "TAppStyle.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

namespace zelvo {

namespace {

// Qt's own pictures for the extension button in their three sizes, as its common style has them.
QStringList ExtensionPictures(QStyle::StandardPixmap AIcon, const QStyleOption* AOption)
{
    const QString folder = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
    if (AIcon == QStyle::SP_ToolBarVerticalExtensionButton)
        return {folder + QStringLiteral("toolbar-ext-v-5.png"),
                folder + QStringLiteral("toolbar-ext-v-10.png"),
                folder + QStringLiteral("toolbar-ext-v-20.png")};
    const Qt::LayoutDirection direction = AOption ? AOption->direction : QGuiApplication::layoutDirection();
    const QString name = direction == Qt::RightToLeft ? QStringLiteral("toolbar-ext-h-rtl-%1.png")
                                                      : QStringLiteral("toolbar-ext-h-%1.png");
    // The size replaces %1, so 16 in a right-to-left layout gives toolbar-ext-h-rtl-16.png.
    return {folder + name.arg(8), folder + name.arg(16), folder + name.arg(32)};
}

} // namespace

TAppStyle::TAppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon TAppStyle::standardIcon(StandardPixmap AIcon, const QStyleOption* AOption, const QWidget* AWidget) const
{
    if (AIcon != SP_ToolBarHorizontalExtensionButton && AIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(AIcon, AOption, AWidget);
    QIcon icon;
    for (const QString& file : ExtensionPictures(AIcon, AOption)) {
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        // A file that can't be read gives a null pixmap, which addPixmap ignores, so the icon
        // merely lacks that size.
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace zelvo
