#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QSvgRenderer;

namespace zelvo {

class QrSymbol;

// A font as the template stores it: sizes in points, so a template prints the same on every device.
struct ReportFont
{
    QString family = QStringLiteral("Arial");
    double pointSize = 10.0; // 13.33 pixels at 96 dpi
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    QFont toQFont() const;
    bool operator==(const ReportFont&) const = default;
};

// An embedded picture (PNG or SVG bytes), decoded once when it is created. Shared and immutable,
// so copies of a template or of prepared pages cost nothing.
class ReportPicture
{
public:
    enum class Format
    {
        Png,
        Svg
    };

    // Throws EReportError when the bytes are not a picture of the given format.
    static std::shared_ptr<const ReportPicture> fromData(QByteArray AData, Format AFormat);
    ~ReportPicture();

    const QByteArray& data() const { return FData; }
    Format format() const { return FFormat; }
    const QImage& image() const { return FImage; }   // PNG
    QSvgRenderer* svg() const { return FSvg.get(); } // SVG

private:
    ReportPicture() = default;
    QByteArray FData;
    Format FFormat = Format::Png;
    QImage FImage;
    std::unique_ptr<QSvgRenderer> FSvg;
};

// Frame sides of a text memo.
enum ReportFrameSide
{
    FrameNone = 0,
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15
};

struct ReportObject
{
    enum class Kind
    {
        Memo,
        Picture,
        Line,
        Shape,
        QrCode
    };
    enum class ShapeKind
    {
        Rectangle,
        RoundRect,
        Ellipse
    };

    Kind kind = Kind::Memo;
    QString name;
    QRectF rect; // millimetres, from the top-left corner of the band (on prepared pages: of the page)

    // Memo; the content of a QR code
    QString text; // may hold [expressions]
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    int frame = FrameNone;
    QString displayFormat; // date and time mask such as "dd.mm.yyyy"

    // Frame, line and shape outline
    double penWidth = 0.25; // millimetres
    QColor penColor = Qt::black;

    ShapeKind shape = ShapeKind::Rectangle;
    QColor fillColor; // invalid: not filled

    std::shared_ptr<const ReportPicture> picture;

    // QR code: the side of one module, so that it scans at the printer's resolution (0.5 mm are
    // 4 dots of a 203 dpi thermal printer). On prepared pages the symbol of its final text.
    double moduleSize = 0.5; // millimetres
    std::shared_ptr<const QrSymbol> qr;

    static QString kindName(Kind AKind);
};

struct ReportBand
{
    enum class Kind
    {
        ReportTitle,
        MasterData,
        PageFooter
    };

    Kind kind = Kind::ReportTitle;
    QString name;
    double top = 0;      // place in the designer, millimetres below the printable area's top
    double height = 0;   // millimetres
    QString dataSetName; // master data only
    std::vector<ReportObject> objects;
};

struct ReportPage
{
    enum class Orientation
    {
        Portrait,
        Landscape
    };

    int paperSize = 9; // 9 = A4, as printer drivers number their paper sizes
    double width = 210;
    double height = 297;
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 10;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;
    // Roll paper: every record goes on a page of its own (one ticket per cut), and a prepared page
    // is only as high as what it holds; the height above is the designer's.
    bool roll = false;

    double printableWidth() const { return width - marginLeft - marginRight; }
    double printableHeight() const { return height - marginTop - marginBottom; }
    bool operator==(const ReportPage&) const = default;
};

// One page of bands. A template without bands is empty: it prepares to no pages.
struct ReportTemplate
{
    ReportPage page;
    std::vector<ReportBand> bands;

    bool isEmpty() const { return bands.empty(); }

    ReportBand* findBand(const QString& AName);
    ReportObject* findObject(const QString& AName, ReportBand** ABand = nullptr);
    const ReportObject* findObject(const QString& AName) const;
    // A name not used by any band or object: APrefix followed by the first free number.
    QString uniqueName(const QString& APrefix) const;
};

} // namespace zelvo
