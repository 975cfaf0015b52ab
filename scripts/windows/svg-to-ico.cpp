// Draws an SVG picture into a Windows icon file (16 to 256 pixels, each size a PNG inside the
// icon), for the program's icon resource and the installer: built and run on the host by
// scripts/windows/build.sh with the host's Qt.
//   svg-to-ico PICTURE.svg ICON.ico
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: svg-to-ico PICTURE.svg ICON.ico\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "svg-to-ico: %s is no SVG picture\n", argv[1]);
        return 1;
    }
    const int sizes[] = {16, 24, 32, 48, 64, 256};
    QList<QByteArray> pictures;
    for (const int size : sizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pictures << png;
    }
    // ICONDIR, one ICONDIRENTRY per size, then the PNG data.
    QByteArray icon(6 + 16 * pictures.size(), '\0');
    auto put16 = [&icon](int AAt, quint16 AValue) { qToLittleEndian(AValue, icon.data() + AAt); };
    auto put32 = [&icon](int AAt, quint32 AValue) { qToLittleEndian(AValue, icon.data() + AAt); };
    put16(2, 1);
    put16(4, static_cast<quint16>(pictures.size()));
    for (int i = 0; i < pictures.size(); ++i) {
        const int entry = 6 + 16 * i;
        icon[entry] = static_cast<char>(sizes[i] % 256);
        icon[entry + 1] = static_cast<char>(sizes[i] % 256);
        put16(entry + 4, 1);
        put16(entry + 6, 32);
        put32(entry + 8, static_cast<quint32>(pictures[i].size()));
        put32(entry + 12, static_cast<quint32>(icon.size()));
        icon += pictures[i];
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(icon) != icon.size()) {
        std::fprintf(stderr, "svg-to-ico: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
