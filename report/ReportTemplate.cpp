/*
 * Builds Qt fonts from stored settings, decodes embedded pictures and searches a template by name.
 * Bad picture bytes end in EReportError, so a ReportPicture handed out by fromData() has been
 * decoded. Name searches ignore case, and the search for a free name is built on the same lookup.
 */
#include "ReportTemplate.h"

#include "ReportError.h"

#include <QSvgRenderer>

namespace zelvo {

QFont ReportFont::toQFont() const
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

std::shared_ptr<const ReportPicture> ReportPicture::fromData(QByteArray AData, Format AFormat)
{
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<ReportPicture> picture(new ReportPicture);
    picture->FFormat = AFormat;
    if (AFormat == Format::Svg) {
        picture->FSvg = std::make_unique<QSvgRenderer>(AData);
        if (!picture->FSvg->isValid())
            throw EReportError(QStringLiteral("ReportPicture: the SVG data cannot be read"));
    } else {
        if (!picture->FImage.loadFromData(AData, "PNG"))
            throw EReportError(QStringLiteral("ReportPicture: the PNG data cannot be read"));
    }
    // Moved only now, because the decoders above read AData; the kept bytes are what saving writes
    // back.
    picture->FData = std::move(AData);
    return picture;
}

// Defined here because deleting FSvg needs the complete QSvgRenderer.
ReportPicture::~ReportPicture() = default;

QString ReportObject::kindName(Kind AKind)
{
    switch (AKind) {
    case Kind::Memo:
        return QStringLiteral("memo");
    case Kind::Picture:
        return QStringLiteral("picture");
    case Kind::Line:
        return QStringLiteral("line");
    case Kind::Shape:
        return QStringLiteral("shape");
    case Kind::QrCode:
        return QStringLiteral("qrcode");
    }
    return {};
}

ReportBand* ReportTemplate::findBand(const QString& AName)
{
    for (auto& band : bands)
        if (band.name.compare(AName, Qt::CaseInsensitive) == 0)
            return &band;
    return nullptr;
}

// ABand is set only on a find. The pointers lead into the vectors, so adding bands or objects can
// invalidate them.
ReportObject* ReportTemplate::findObject(const QString& AName, ReportBand** ABand)
{
    for (auto& band : bands)
        for (auto& object : band.objects)
            if (object.name.compare(AName, Qt::CaseInsensitive) == 0) {
                if (ABand)
                    *ABand = &band;
                return &object;
            }
    return nullptr;
}

const ReportObject* ReportTemplate::findObject(const QString& AName) const
{
    return const_cast<ReportTemplate*>(this)->findObject(AName);
}

// Counts up from 1 past the names of objects and bands: with Memo1 and memo2 taken, the prefix
// Memo gives Memo3.
QString ReportTemplate::uniqueName(const QString& APrefix) const
{
    for (int i = 1;; ++i) {
        const QString name = APrefix + QString::number(i);
        bool used = findObject(name) != nullptr;
        for (const auto& band : bands)
            used = used || band.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!used)
            return name;
    }
}

} // namespace zelvo
