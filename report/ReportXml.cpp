/*
 * Converts report templates to XML and back. Reading is a single forward pass: Reader checks the
 * root and version, then takes one page and any number of bands, descending from band to object to
 * the content of its kind. The attribute helpers work on the element the parser stands on, so
 * attributes are read before moving to children, and each element's reader must leave the parser
 * at that element's end. Refusals while reading go through one function that adds the line number.
 * Writing walks the same tree, and both directions share the name tables.
 */
#include "ReportXml.h"

#include "ReportError.h"

#include <QIODevice>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace zelvo {

namespace {

const QString RootElement = QStringLiteral("zelvo-report");

// Pairs a spelling in the file with its value. The spellings are part of the file format: renaming
// one makes saved templates that use it unreadable.
template <typename T> using Named = std::pair<const char*, T>;

constexpr Named<Qt::Alignment> HAlignments[] = {{"left", Qt::AlignLeft},
                                                {"center", Qt::AlignHCenter},
                                                {"right", Qt::AlignRight},
                                                {"justify", Qt::AlignJustify}};
// Kept apart from the horizontal table because "center" stands for a different flag on each axis.
constexpr Named<Qt::Alignment> VAlignments[] = {
    {"top", Qt::AlignTop}, {"center", Qt::AlignVCenter}, {"bottom", Qt::AlignBottom}};
// These flags combine, so the attribute holds a list of words and is not read with choice(): "left
// top" becomes 1 | 2 = 3.
constexpr Named<int> FrameSides[] = {
    {"left", FrameLeft}, {"top", FrameTop}, {"right", FrameRight}, {"bottom", FrameBottom}};
constexpr Named<ReportPage::Orientation> Orientations[] = {{"portrait", ReportPage::Orientation::Portrait},
                                                           {"landscape", ReportPage::Orientation::Landscape}};
constexpr Named<ReportBand::Kind> BandKinds[] = {{"title", ReportBand::Kind::ReportTitle},
                                                 {"masterdata", ReportBand::Kind::MasterData},
                                                 {"pagefooter", ReportBand::Kind::PageFooter}};
constexpr Named<ReportObject::ShapeKind> ShapeKinds[] = {{"rectangle", ReportObject::ShapeKind::Rectangle},
                                                         {"roundrect", ReportObject::ShapeKind::RoundRect},
                                                         {"ellipse", ReportObject::ShapeKind::Ellipse}};
constexpr Named<ReportPicture::Format> PictureFormats[] = {{"png", ReportPicture::Format::Png},
                                                           {"svg", ReportPicture::Format::Svg}};

// Returns the first name of the table when nothing matches, without an error. An alignment with no
// horizontal flag is therefore saved as "left", so the order of a table matters.
template <typename T, size_t N> QString nameOf(const Named<T> (&AChoices)[N], T AValue)
{
    for (const auto& [name, value] : AChoices)
        if (value == AValue)
            return QLatin1String(name);
    return QLatin1String(AChoices[0].first);
}

QString number(double AValue)
{
    return QString::number(AValue, 'g', 10);
}

// The inverse of Reader::colorAttribute(). Alpha is written only when it is needed: opaque red
// becomes #ff0000, red with alpha 128 becomes #80ff0000.
QString colorText(const QColor& AColor)
{
    if (!AColor.isValid())
        return QStringLiteral("none");
    return AColor.name(AColor.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// One Reader serves one document, since the parser only moves forward and FNames keeps filling up
// as names are read.
class Reader
{
public:
    explicit Reader(QIODevice& ADevice) : FXml(&ADevice) {}

    ReportTemplate read()
    {
        ReportTemplate result;
        if (!FXml.readNextStartElement())
            fail(QStringLiteral("not a report template (%1)").arg(FXml.errorString()));
        if (FXml.name() != RootElement)
            fail(QStringLiteral("not a report template (root element <%1>)").arg(FXml.name()));
        // Checked before any content, so a newer file is refused for its version and not for some
        // element unknown here. The attribute has no default and must be present.
        const int version = intAttribute(QStringLiteral("version"));
        if (version < 1 || version > ReportFormatVersion)
            fail(QStringLiteral("template format version %1 is not supported (this program reads up to %2)")
                     .arg(version)
                     .arg(ReportFormatVersion));
        // The page may stand before, between or after the bands, so only its count matters: a
        // second one fails inside the loop, a missing one after it.
        bool pageSeen = false;
        while (FXml.readNextStartElement()) {
            if (FXml.name() == u"page") {
                if (pageSeen)
                    fail(QStringLiteral("a template has one page"));
                pageSeen = true;
                result.page = readPage();
            } else if (FXml.name() == u"band") {
                result.bands.push_back(readBand());
            } else {
                unexpected();
            }
        }
        // readNextStartElement() returns false both at the end of an element and on a parse error.
        // The loops of the band, memo and QR code readers simply stop in either case, so this
        // check is what turns their broken XML into an exception.
        if (FXml.hasError())
            fail(FXml.errorString());
        if (!pageSeen)
            fail(QStringLiteral("the template has no <page>"));
        return result;
    }

private:
    // Never returns, which lets choice() end without a return value. The line is where the parser
    // stands at the time of the call, so a check made after reading on would name a later line.
    [[noreturn]] void fail(const QString& AWhat) const
    {
        throw EReportError(QStringLiteral("Report.Load: line %1: %2").arg(FXml.lineNumber()).arg(AWhat));
    }

    [[noreturn]] void unexpected() const { fail(QStringLiteral("unexpected element <%1>").arg(FXml.name())); }

    // Without ADefault, a missing optional attribute comes back as a null string, which the typed
    // helpers below test with isNull() to apply their own default.
    QString attribute(const QString& AName, const QString& ADefault = {}, bool ARequired = false)
    {
        const auto attributes = FXml.attributes();
        if (!attributes.hasAttribute(AName)) {
            if (ARequired)
                fail(QStringLiteral("<%1> needs the attribute \"%2\"").arg(FXml.name(), AName));
            return ADefault;
        }
        return attributes.value(AName).toString();
    }

    // Leaving out ADefault makes the attribute required: attribute() then throws for a missing one
    // before the default is looked at. The text needs a decimal point, so 12.5 is read and 12,5 is
    // refused.
    double doubleAttribute(const QString& AName, std::optional<double> ADefault = std::nullopt)
    {
        const QString text = attribute(AName, {}, !ADefault.has_value());
        if (text.isNull())
            return *ADefault;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            fail(QStringLiteral("attribute \"%1\" of <%2> is not a number: \"%3\"")
                     .arg(AName, FXml.name(), text));
        return value;
    }

    // Zero passes here. Callers that need a positive value, as for the font size and the QR
    // module, test for it themselves.
    double sizeAttribute(const QString& AName, std::optional<double> ADefault = std::nullopt)
    {
        const double value = doubleAttribute(AName, ADefault);
        if (value < 0)
            fail(QStringLiteral("attribute \"%1\" of <%2> is negative").arg(AName, FXml.name()));
        return value;
    }

    // toInt() refuses fractions and values beyond the range of int, so "2.0" and "3000000000" both
    // fail.
    int intAttribute(const QString& AName, std::optional<int> ADefault = std::nullopt)
    {
        const QString text = attribute(AName, {}, !ADefault.has_value());
        if (text.isNull())
            return *ADefault;
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok)
            fail(QStringLiteral("attribute \"%1\" of <%2> is not a whole number: \"%3\"")
                     .arg(AName, FXml.name(), text));
        return value;
    }

    // A missing attribute counts as 0, which is why the writer may leave out "roll". Words such as
    // "true" are an error.
    bool boolAttribute(const QString& AName)
    {
        const QString text = attribute(AName, QStringLiteral("0"));
        if (text != u"0" && text != u"1")
            fail(QStringLiteral("attribute \"%1\" of <%2> must be 0 or 1").arg(AName, FXml.name()));
        return text == u"1";
    }

    // A missing attribute gives the default, while "none" gives an invalid QColor. For a shape's
    // fill both mean not filled; for a pen colour they differ, as a missing one keeps the default
    // black.
    QColor colorAttribute(const QString& AName, const QColor& ADefault)
    {
        const QString text = attribute(AName);
        if (text.isNull())
            return ADefault;
        if (text == u"none")
            return QColor();
        const QColor color = QColor::fromString(text);
        if (!color.isValid())
            fail(QStringLiteral("attribute \"%1\" of <%2> is not a colour: \"%3\"")
                     .arg(AName, FXml.name(), text));
        return color;
    }

    // Names are compared exactly, including case. A missing attribute is no error here, so a
    // caller that requires one has to test for it first, as is done for the band type and the
    // picture format.
    template <typename T, size_t N>
    T choice(const QString& AName, const std::pair<const char*, T> (&AChoices)[N], T ADefault)
    {
        const QString text = attribute(AName);
        if (text.isNull())
            return ADefault;
        for (const auto& [name, value] : AChoices)
            if (text == QLatin1String(name))
                return value;
        fail(QStringLiteral("attribute \"%1\" of <%2> has the unknown value \"%3\"")
                 .arg(AName, FXml.name(), text));
    }

    // Bands and objects share one set of names, kept in lower case because ReportTemplate looks
    // names up without regard to case. A band "Title" and a memo "title" therefore collide. Call
    // it once per element: a second call would find the name already taken.
    QString name()
    {
        const QString result = attribute(QStringLiteral("name"), {}, true);
        if (result.isEmpty())
            fail(QStringLiteral("<%1> has an empty name").arg(FXml.name()));
        if (FNames.contains(result.toLower()))
            fail(QStringLiteral("the name \"%1\" is used twice").arg(result));
        FNames.insert(result.toLower());
        return result;
    }

    ReportPage readPage()
    {
        ReportPage page;
        page.paperSize = intAttribute(QStringLiteral("paper"), page.paperSize);
        page.width = sizeAttribute(QStringLiteral("width"));
        page.height = sizeAttribute(QStringLiteral("height"));
        page.orientation = choice(QStringLiteral("orientation"), Orientations, page.orientation);
        page.marginLeft = sizeAttribute(QStringLiteral("left"), page.marginLeft);
        page.marginTop = sizeAttribute(QStringLiteral("top"), page.marginTop);
        page.marginRight = sizeAttribute(QStringLiteral("right"), page.marginRight);
        page.marginBottom = sizeAttribute(QStringLiteral("bottom"), page.marginBottom);
        page.roll = boolAttribute(QStringLiteral("roll"));
        // With the default margins of 10, a width of 210 leaves 190 and passes, while a width of
        // 20 leaves 0 and is refused.
        if (page.printableWidth() <= 0 || page.printableHeight() <= 0)
            fail(QStringLiteral("the margins leave no room on the page"));
        // Moves on to the page's end tag. Without it, the loop in read() would meet that end tag
        // first, get false and stop before the bands that follow.
        FXml.skipCurrentElement();
        return page;
    }

    ReportBand readBand()
    {
        ReportBand band;
        // choice() would quietly take a missing type for the default, a title band.
        if (!FXml.attributes().hasAttribute(QStringLiteral("type")))
            fail(QStringLiteral("<band> needs the attribute \"type\""));
        band.kind = choice(QStringLiteral("type"), BandKinds, band.kind);
        band.name = name();
        band.top = sizeAttribute(QStringLiteral("top"), 0);
        band.height = sizeAttribute(QStringLiteral("height"));
        band.dataSetName = attribute(QStringLiteral("dataset"));
        // Runs until the band's end tag. The band's own attributes must be read before this loop,
        // because afterwards the parser holds those of the children.
        while (FXml.readNextStartElement())
            band.objects.push_back(readObject());
        return band;
    }

    ReportObject readObject()
    {
        ReportObject object;
        if (FXml.name() == u"memo")
            object.kind = ReportObject::Kind::Memo;
        else if (FXml.name() == u"picture")
            object.kind = ReportObject::Kind::Picture;
        else if (FXml.name() == u"line")
            object.kind = ReportObject::Kind::Line;
        else if (FXml.name() == u"shape")
            object.kind = ReportObject::Kind::Shape;
        else if (FXml.name() == u"qrcode")
            object.kind = ReportObject::Kind::QrCode;
        else
            unexpected();
        object.name = name();
        // The position may be negative, so an object can start above or to the left of its band's
        // corner, but its size may not.
        object.rect = QRectF(doubleAttribute(QStringLiteral("left")), doubleAttribute(QStringLiteral("top")),
                             sizeAttribute(QStringLiteral("width")), sizeAttribute(QStringLiteral("height")));
        object.penWidth = sizeAttribute(QStringLiteral("penwidth"), object.penWidth);
        object.penColor = colorAttribute(QStringLiteral("pencolor"), object.penColor);
        // Each branch has to use up the element to its end tag. Otherwise the loop in readBand()
        // would take that end tag for the end of the band and lose the objects after it.
        switch (object.kind) {
        case ReportObject::Kind::Memo:
            readMemo(object);
            break;
        case ReportObject::Kind::Picture:
            readPicture(object);
            break;
        case ReportObject::Kind::Shape: {
            object.shape = choice(QStringLiteral("shape"), ShapeKinds, object.shape);
            object.fillColor = colorAttribute(QStringLiteral("fill"), QColor());
            FXml.skipCurrentElement();
            break;
        }
        case ReportObject::Kind::Line:
            FXml.skipCurrentElement();
            break;
        case ReportObject::Kind::QrCode:
            readQrCode(object);
            break;
        }
        return object;
    }

    void readQrCode(ReportObject& AObject)
    {
        AObject.moduleSize = sizeAttribute(QStringLiteral("module"), AObject.moduleSize);
        if (AObject.moduleSize <= 0)
            fail(QStringLiteral("the module size of the QR code \"%1\" must be above 0").arg(AObject.name));
        // An element nested in the text puts the parser into its error state. That ends this loop,
        // and read() reports it. A QR code without a text element is accepted and keeps an empty
        // text.
        while (FXml.readNextStartElement()) {
            if (FXml.name() == u"text")
                AObject.text = FXml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            else
                unexpected();
        }
    }

    void readMemo(ReportObject& AObject)
    {
        // Each axis gives one flag and the two are joined: "center" with "bottom" becomes
        // AlignHCenter | AlignBottom. Left and top stand in for missing attributes.
        AObject.alignment = choice(QStringLiteral("halign"), HAlignments, Qt::Alignment(Qt::AlignLeft)) |
                            choice(QStringLiteral("valign"), VAlignments, Qt::Alignment(Qt::AlignTop));
        AObject.displayFormat = attribute(QStringLiteral("format"));
        AObject.frame = FrameNone;
        const QString frame = attribute(QStringLiteral("frame"));
        for (const QString& side : frame.split(u' ', Qt::SkipEmptyParts)) {
            // Zero can mark an unknown word because each side has a non-zero flag. A word given
            // twice does no harm, since the flags are joined with OR.
            int known = 0;
            for (const auto& [sideName, value] : FrameSides)
                if (side == QLatin1String(sideName))
                    known = value;
            if (!known)
                fail(QStringLiteral("unknown frame side \"%1\"").arg(side));
            AObject.frame |= known;
        }
        // Font and text are both optional and may come in either order. Inside the loop the
        // attribute helpers read from the child, so the memo's own attributes had to be taken
        // above.
        while (FXml.readNextStartElement()) {
            if (FXml.name() == u"font") {
                // A reference into the object, so each attribute left out falls back to the value
                // already there, at first the ReportFont default. The three style flags are the
                // exception: left out, they become false.
                ReportFont& font = AObject.font;
                font.family = attribute(QStringLiteral("family"), font.family);
                font.pointSize = sizeAttribute(QStringLiteral("size"), font.pointSize);
                if (font.pointSize <= 0)
                    fail(QStringLiteral("the font size must be above 0"));
                font.bold = boolAttribute(QStringLiteral("bold"));
                font.italic = boolAttribute(QStringLiteral("italic"));
                font.underline = boolAttribute(QStringLiteral("underline"));
                font.color = colorAttribute(QStringLiteral("color"), font.color);
                FXml.skipCurrentElement();
            } else if (FXml.name() == u"text") {
                AObject.text = FXml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            } else {
                unexpected();
            }
        }
    }

    void readPicture(ReportObject& AObject)
    {
        if (!FXml.attributes().hasAttribute(QStringLiteral("format")))
            fail(QStringLiteral("<picture> needs the attribute \"format\""));
        const auto format = choice(QStringLiteral("format"), PictureFormats, ReportPicture::Format::Png);
        const QString text = FXml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        // Checked at once instead of being left to read(), because text cut short by a parse error
        // would otherwise be reported as bad base64 or a bad picture.
        if (FXml.hasError())
            fail(FXml.errorString());
        // The strict decoding option refuses white space, yet the base64 in a file may be wrapped
        // or indented. simplified() turns line breaks and tabs into spaces, which are then
        // removed.
        const auto decoded = QByteArray::fromBase64Encoding(text.simplified().remove(u' ').toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            fail(QStringLiteral("the picture \"%1\" is not valid base64").arg(AObject.name));
        // fromData() knows neither the object nor the place in the file, so its message is wrapped
        // in one that names both.
        try {
            AObject.picture = ReportPicture::fromData(*decoded, format);
        } catch (const EReportError& e) {
            fail(QStringLiteral("picture \"%1\": %2").arg(AObject.name, e.message()));
        }
    }

    QXmlStreamReader FXml;
    // Lower-case names of the bands and objects read so far.
    QSet<QString> FNames;
};

// Attributes must be written before any child element or text, as the stream writer closes the
// start tag at that point. A new attribute therefore belongs ahead of the font, text or picture
// data of its kind.
void writeObject(QXmlStreamWriter& AXml, const ReportObject& AObject)
{
    AXml.writeStartElement(ReportObject::kindName(AObject.kind));
    AXml.writeAttribute(QStringLiteral("name"), AObject.name);
    AXml.writeAttribute(QStringLiteral("left"), number(AObject.rect.left()));
    AXml.writeAttribute(QStringLiteral("top"), number(AObject.rect.top()));
    AXml.writeAttribute(QStringLiteral("width"), number(AObject.rect.width()));
    AXml.writeAttribute(QStringLiteral("height"), number(AObject.rect.height()));
    AXml.writeAttribute(QStringLiteral("penwidth"), number(AObject.penWidth));
    AXml.writeAttribute(QStringLiteral("pencolor"), colorText(AObject.penColor));
    switch (AObject.kind) {
    case ReportObject::Kind::Memo: {
        // The alignment holds flags for both axes, while the tables hold single flags. Without the
        // mask, AlignRight | AlignBottom would match no entry and be saved as "left".
        AXml.writeAttribute(QStringLiteral("halign"),
                            nameOf(HAlignments, Qt::Alignment(AObject.alignment & Qt::AlignHorizontal_Mask)));
        AXml.writeAttribute(QStringLiteral("valign"),
                            nameOf(VAlignments, Qt::Alignment(AObject.alignment & Qt::AlignVertical_Mask)));
        QStringList sides;
        // Follows the order of the table, so a frame of 15 is written as "left top right bottom".
        // With no side set the attribute is left out, which reads back as FrameNone.
        for (const auto& [name, side] : FrameSides)
            if (AObject.frame & side)
                sides << QLatin1String(name);
        if (!sides.isEmpty())
            AXml.writeAttribute(QStringLiteral("frame"), sides.join(u' '));
        if (!AObject.displayFormat.isEmpty())
            AXml.writeAttribute(QStringLiteral("format"), AObject.displayFormat);
        const ReportFont& font = AObject.font;
        // The attributes that follow go to this font element and no longer to the memo.
        AXml.writeEmptyElement(QStringLiteral("font"));
        AXml.writeAttribute(QStringLiteral("family"), font.family);
        AXml.writeAttribute(QStringLiteral("size"), number(font.pointSize));
        AXml.writeAttribute(QStringLiteral("bold"), font.bold ? QStringLiteral("1") : QStringLiteral("0"));
        AXml.writeAttribute(QStringLiteral("italic"),
                            font.italic ? QStringLiteral("1") : QStringLiteral("0"));
        AXml.writeAttribute(QStringLiteral("underline"),
                            font.underline ? QStringLiteral("1") : QStringLiteral("0"));
        AXml.writeAttribute(QStringLiteral("color"), colorText(font.color));
        AXml.writeTextElement(QStringLiteral("text"), AObject.text);
        break;
    }
    case ReportObject::Kind::Picture:
        AXml.writeAttribute(
            QStringLiteral("format"),
            nameOf(PictureFormats, AObject.picture ? AObject.picture->format() : ReportPicture::Format::Png));
        if (AObject.picture)
            AXml.writeCharacters(QString::fromLatin1(AObject.picture->data().toBase64()));
        break;
    case ReportObject::Kind::Shape:
        AXml.writeAttribute(QStringLiteral("shape"), nameOf(ShapeKinds, AObject.shape));
        AXml.writeAttribute(QStringLiteral("fill"), colorText(AObject.fillColor));
        break;
    case ReportObject::Kind::Line:
        break;
    case ReportObject::Kind::QrCode:
        AXml.writeAttribute(QStringLiteral("module"), number(AObject.moduleSize));
        AXml.writeTextElement(QStringLiteral("text"), AObject.text);
        break;
    }
    AXml.writeEndElement();
}

// Finds the lowest version that can hold the template. A feature that older readers would refuse
// has to be added to this test, along with a higher ReportFormatVersion.
int versionNeeded(const ReportTemplate& ATemplate)
{
    bool qrCode = false;
    for (const ReportBand& band : ATemplate.bands)
        for (const ReportObject& object : band.objects)
            qrCode = qrCode || object.kind == ReportObject::Kind::QrCode;
    // The condition covers the whole "or": a QR code or roll paper, either one, gives 2.
    return qrCode || ATemplate.page.roll ? 2 : 1;
}

} // namespace

// The device must already be open for reading. Each call makes its own Reader, so names from one
// template do not count as used in the next.
ReportTemplate readReportTemplate(QIODevice& ADevice)
{
    return Reader(ADevice).read();
}

// The device must already be open for writing. Names, sizes and margins are written as they are,
// without the checks that reading makes, so a template that breaks those rules is saved but
// refused on loading.
void writeReportTemplate(const ReportTemplate& ATemplate, QIODevice& ADevice)
{
    QXmlStreamWriter xml(&ADevice);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(RootElement);
    xml.writeAttribute(QStringLiteral("version"), QString::number(versionNeeded(ATemplate)));

    const ReportPage& page = ATemplate.page;
    // The page has no content, so it is an empty element; the attributes below belong to it until
    // the next element starts.
    xml.writeEmptyElement(QStringLiteral("page"));
    xml.writeAttribute(QStringLiteral("paper"), QString::number(page.paperSize));
    xml.writeAttribute(QStringLiteral("width"), number(page.width));
    xml.writeAttribute(QStringLiteral("height"), number(page.height));
    xml.writeAttribute(QStringLiteral("orientation"), nameOf(Orientations, page.orientation));
    xml.writeAttribute(QStringLiteral("left"), number(page.marginLeft));
    xml.writeAttribute(QStringLiteral("top"), number(page.marginTop));
    xml.writeAttribute(QStringLiteral("right"), number(page.marginRight));
    xml.writeAttribute(QStringLiteral("bottom"), number(page.marginBottom));
    // Written only when set, because version 1 has no such attribute. Reading takes its absence as
    // false.
    if (page.roll)
        xml.writeAttribute(QStringLiteral("roll"), QStringLiteral("1"));

    for (const ReportBand& band : ATemplate.bands) {
        xml.writeStartElement(QStringLiteral("band"));
        xml.writeAttribute(QStringLiteral("type"), nameOf(BandKinds, band.kind));
        xml.writeAttribute(QStringLiteral("name"), band.name);
        xml.writeAttribute(QStringLiteral("top"), number(band.top));
        xml.writeAttribute(QStringLiteral("height"), number(band.height));
        // Left out when empty, which reads back as an empty name.
        if (!band.dataSetName.isEmpty())
            xml.writeAttribute(QStringLiteral("dataset"), band.dataSetName);
        for (const ReportObject& object : band.objects)
            writeObject(xml, object);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // Errors are collected by the writer and checked once at the end. By then part of the document
    // may already be in the device, so after an exception its content must not be taken for a
    // whole template.
    if (xml.hasError())
        throw EReportError(
            QStringLiteral("Report.Save: the template cannot be written (%1)").arg(ADevice.errorString()));
}

} // namespace zelvo
