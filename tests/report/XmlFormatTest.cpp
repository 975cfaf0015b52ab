/*
 * Checks that report templates survive being written to XML and read back, and that damaged input
 * is refused. The round trips save one report, load the file into a second one and compare both
 * templates field by field with expectSame. Further checks look at the raw bytes, because two
 * matching round trips would not reveal a wrong version number or number format. The failure tests
 * feed broken XML to a report that already holds a template and expect an EReportError while the
 * old template stays in place.
 */
#include "ReportError.h"
#include "ReportTestSupport.h"
#include "ReportXml.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

using namespace zelvo;

namespace {

// Encodes a small picture in memory, so the tests need no image file. The buffer writes straight
// into the byte array, which therefore has to outlive it.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every attribute the format knows, set away from its default.
ReportTemplate everyFeature()
{
    // Each call builds an equal template, so a test can save one copy and compare the loaded
    // result with another.
    ReportTemplate t;
    // Each of the four margins differs from the others, so a mix-up of two sides while saving or
    // loading shows up.
    t.page = {11, 297, 210, ReportPage::Orientation::Landscape, 5.5, 6, 7.25, 8};
    ReportObject text;
    // Angle brackets, ampersand and quotes have a meaning in XML and must be escaped when the name
    // is written.
    text.name = QStringLiteral("Text <&> \"1\"");
    text.rect = QRectF(30.4, 4.9, 55, 14);
    // The text tries the hard cases for XML: a line break, letters outside ASCII, quotes, and a
    // literal "&amp;" that has to come back as these five characters and not as a single
    // ampersand.
    text.text = QStringLiteral("Zeile 1\nÄÖÜ € [TicketDaten.\"Betrag\"] <b>&amp;");
    text.font = {QStringLiteral("DejaVu Serif"), 13.5, true, true, true, QColor(10, 20, 30)};
    text.alignment = Qt::AlignRight | Qt::AlignBottom;
    text.frame = FrameLeft | FrameBottom;
    text.displayFormat = QStringLiteral("dd.mm.yyyy");
    text.penWidth = 0.5;
    // The alpha value of 128 makes sure that transparency is stored along with the colour.
    text.penColor = QColor(200, 0, 0, 128);
    ReportObject picture;
    picture.kind = ReportObject::Kind::Picture;
    picture.name = QStringLiteral("Picture1");
    picture.rect = QRectF(1, 2, 3, 4);
    picture.picture = ReportPicture::fromData(pngBytes(), ReportPicture::Format::Png);
    ReportObject line;
    line.kind = ReportObject::Kind::Line;
    line.name = QStringLiteral("Line1");
    // A line may have a height of 0, so the reader must accept such a rectangle.
    line.rect = QRectF(11, 54, 168, 0);
    ReportObject shape;
    shape.kind = ReportObject::Kind::Shape;
    shape.name = QStringLiteral("Shape1");
    shape.shape = ReportObject::ShapeKind::Ellipse;
    shape.fillColor = QColor(1, 2, 3);
    shape.rect = QRectF(9, 1, 172, 20);
    t.bands.push_back({ReportBand::Kind::ReportTitle, QStringLiteral("Title"), 5, 62, {}, {text, picture}});
    // This is the one band with a data set name; the other two leave it empty, which covers both
    // cases.
    t.bands.push_back({ReportBand::Kind::MasterData,
                       QStringLiteral("Data"),
                       82,
                       23,
                       QStringLiteral("TicketDaten"),
                       {shape}});
    t.bands.push_back({ReportBand::Kind::PageFooter, QStringLiteral("Footer"), 120, 6, {}, {line}});
    return t;
}

// Compares field by field, so a failure names the attribute that was lost. A failed ASSERT leaves
// only this function, and the calling test goes on after it.
void expectSame(const ReportTemplate& AExpected, const ReportTemplate& AActual)
{
    EXPECT_EQ(AExpected.page, AActual.page);
    ASSERT_EQ(AExpected.bands.size(), AActual.bands.size());
    for (size_t b = 0; b < AExpected.bands.size(); ++b) {
        const ReportBand& e = AExpected.bands[b];
        const ReportBand& a = AActual.bands[b];
        EXPECT_EQ(e.kind, a.kind);
        EXPECT_EQ(e.name, a.name);
        EXPECT_EQ(e.top, a.top);
        EXPECT_EQ(e.height, a.height);
        EXPECT_EQ(e.dataSetName, a.dataSetName);
        ASSERT_EQ(e.objects.size(), a.objects.size());
        for (size_t o = 0; o < e.objects.size(); ++o) {
            const ReportObject& eo = e.objects[o];
            const ReportObject& ao = a.objects[o];
            // The trace adds the object's name to failures below, since the compared values alone
            // do not tell which object they belong to.
            SCOPED_TRACE(eo.name.toStdString());
            EXPECT_EQ(eo.kind, ao.kind);
            EXPECT_EQ(eo.name, ao.name);
            EXPECT_EQ(eo.rect, ao.rect);
            EXPECT_EQ(eo.text, ao.text);
            EXPECT_EQ(eo.font, ao.font);
            EXPECT_EQ(eo.alignment, ao.alignment);
            EXPECT_EQ(eo.frame, ao.frame);
            EXPECT_EQ(eo.displayFormat, ao.displayFormat);
            EXPECT_EQ(eo.penWidth, ao.penWidth);
            EXPECT_EQ(eo.penColor, ao.penColor);
            EXPECT_EQ(eo.shape, ao.shape);
            EXPECT_EQ(eo.fillColor, ao.fillColor);
            EXPECT_EQ(eo.moduleSize, ao.moduleSize);
            // Both sides must have a picture or both must lack one, because the block below reads
            // through the two pointers.
            ASSERT_EQ(bool(eo.picture), bool(ao.picture));
            if (eo.picture) {
                EXPECT_EQ(eo.picture->format(), ao.picture->format());
                // The encoded bytes are compared, so saving has to keep the picture data as it was
                // and not encode it anew.
                EXPECT_EQ(eo.picture->data(), ao.picture->data());
            }
        }
    }
}

TEST(XmlFormat, FileRoundTripKeepsEveryAttribute)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("report01.fr3"));
    Report report;
    report.setReportTemplate(everyFeature());
    report.saveToFile(fileName);

    Report loaded;
    loaded.loadFromFile(fileName);
    // The expected side is built afresh instead of read from the saving report, so a template
    // changed by setReportTemplate or saveToFile would be noticed.
    expectSame(everyFeature(), loaded.reportTemplate());

    // Numbers carry a decimal point whatever the locale (the tests run German).
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.contains("left=\"30.4\"")) << xml.constData();
    // The closing quote matters: without it the search would also match the version 1.0 of an XML
    // declaration.
    EXPECT_TRUE(xml.contains("version=\"1\""));
}

// Runs the shipped template through a file, which shows that what it uses can be stored without
// loss.
TEST(XmlFormat, StandardTemplateSurvivesSaveAndLoad)
{
    Report standard;
    standard.loadFromResource(QStringLiteral("standardfr3"));
    QTemporaryDir dir;
    standard.saveToFile(dir.filePath(QStringLiteral("copy.fr3")));
    Report copy;
    copy.loadFromFile(dir.filePath(QStringLiteral("copy.fr3")));
    expectSame(standard.reportTemplate(), copy.reportTemplate());
}

TEST(XmlFormat, QrCodesAndRollPaperRoundTripAsVersion2WhileOtherTemplatesStayVersion1)
{
    ReportTemplate t = everyFeature();
    // Starting from the full template, the test adds the two features that belong to version 2:
    // roll paper here and a QR code below.
    t.page.roll = true;
    ReportObject qr;
    qr.kind = ReportObject::Kind::QrCode;
    qr.name = QStringLiteral("QrCode1");
    qr.rect = QRectF(18, 77, 36, 36);
    // The ampersand and the angle brackets are part of the QR text and have to survive the
    // escaping unchanged.
    qr.text = QStringLiteral("http://login.example/?a=1&b=<[TicketDaten.\"Ticketcode\"]>");
    qr.moduleSize = 0.375;
    t.bands[1].objects.push_back(qr);

    QTemporaryDir dir;
    Report report;
    report.setReportTemplate(t);
    report.saveToFile(dir.filePath(QStringLiteral("roll.fr3")));
    Report loaded;
    loaded.loadFromFile(dir.filePath(QStringLiteral("roll.fr3")));
    expectSame(t, loaded.reportTemplate());

    // A file that cannot be opened gives empty bytes, so the checks for contained text then fail.
    const auto fileText = [&](const QString& AName) {
        QFile file(dir.filePath(AName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray roll = fileText(QStringLiteral("roll.fr3"));
    EXPECT_TRUE(roll.contains("version=\"2\"")) << roll.constData();
    EXPECT_TRUE(roll.contains("roll=\"1\""));
    EXPECT_TRUE(roll.contains("module=\"0.375\""));

    // The standard template, as a program that knows only version 1 reads it.
    Report standard;
    standard.loadFromResource(QStringLiteral("standardfr3"));
    standard.saveToFile(dir.filePath(QStringLiteral("report01.fr3")));
    const QByteArray a4 = fileText(QStringLiteral("report01.fr3"));
    // This check also guards the two below it, which an empty or unreadable file would pass.
    EXPECT_TRUE(a4.contains("version=\"1\""));
    EXPECT_FALSE(a4.contains("roll="));
    EXPECT_FALSE(a4.contains("module="));
}

// Each case goes into the same report. The load has to throw an error that starts with the place
// in the input, and the template loaded before must still be there afterwards.
TEST(XmlFormat, BrokenFilesAreRefusedWithTheLineAndKeepTheOldTemplate)
{
    const QByteArray head =
        "<?xml version=\"1.0\"?>\n<zelvo-report version=\"1\">\n<page width=\"210\" height=\"297\"/>\n";
    // Most cases break one rule each. Versions up to 2 are known, so 3 is refused. Numbers need a
    // decimal point, so "5,5" is no number. Names must differ across bands and objects regardless
    // of case, which is why band "B" and line "b" collide. In the "not a png" case the base64
    // itself is well formed, so the refusal has to come from checking the picture. Margins of 10
    // and 10 on a width of 20 leave nothing to print on.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", ""},
        {"not xml", "ticket"},
        {"other root", "<report version=\"1\"/>"},
        {"newer version", "<zelvo-report version=\"3\"><page width=\"210\" height=\"297\"/></zelvo-report>"},
        {"no page", "<zelvo-report version=\"1\"></zelvo-report>"},
        {"unclosed", head + "<band type=\"title\" name=\"B\" height=\"5\">"},
        {"missing height", head + "<band type=\"title\" name=\"B\"/></zelvo-report>"},
        {"not a number", head + "<band type=\"title\" name=\"B\" height=\"5,5\"/></zelvo-report>"},
        {"negative size", head + "<band type=\"title\" name=\"B\" height=\"-5\"/></zelvo-report>"},
        {"unknown band", head + "<band type=\"header\" name=\"B\" height=\"5\"/></zelvo-report>"},
        {"unknown object",
         head + "<band type=\"title\" name=\"B\" height=\"5\"><chart name=\"C\" left=\"0\" top=\"0\" "
                "width=\"1\" height=\"1\"/></band></zelvo-report>"},
        {"same name twice",
         head + "<band type=\"title\" name=\"B\" height=\"5\"><line name=\"b\" left=\"0\" top=\"0\" "
                "width=\"1\" height=\"0\"/></band></zelvo-report>"},
        {"bad base64",
         head + "<band type=\"title\" name=\"B\" height=\"5\"><picture name=\"P\" format=\"png\" left=\"0\" "
                "top=\"0\" width=\"1\" height=\"1\">@@@</picture></band></zelvo-report>"},
        {"not a png",
         head + "<band type=\"title\" name=\"B\" height=\"5\"><picture name=\"P\" format=\"png\" left=\"0\" "
                "top=\"0\" width=\"1\" height=\"1\">dGlja2V0</picture></band></zelvo-report>"},
        {"QR module of 0",
         head + "<band type=\"title\" name=\"B\" height=\"5\"><qrcode name=\"Q\" left=\"0\" top=\"0\" "
                "width=\"1\" height=\"1\" module=\"0\"/></band></zelvo-report>"},
        {"margins fill the page", "<zelvo-report version=\"1\"><page width=\"20\" height=\"297\" left=\"10\" "
                                  "right=\"10\"/></zelvo-report>"},
    };
    Report report;
    // The template is loaded once before the loop, so damage done by an earlier case would also
    // show in the later ones.
    report.loadFromResource(QStringLiteral("standardfr3"));
    for (const auto& [what, xml] : cases) {
        // QBuffer needs an array it may modify, so each constant case is copied first.
        QByteArray bytes = xml;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        try {
            report.loadFromStream(buffer);
            // This records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << what << ": loaded";
        } catch (const EReportError& e) {
            EXPECT_TRUE(e.message().startsWith(u"Report.Load: line "))
                << what << ": " << e.message().toStdString();
        }
        // The object belongs to the standard template and to none of the inputs, so finding it
        // shows that the failed load replaced nothing.
        EXPECT_TRUE(report.reportTemplate().findObject(QStringLiteral("frxDBDataset1_id"))) << what;
    }
}

// File problems raise EReportError for reading and for writing alike, while an unknown built-in
// template raises EResNotFound.
TEST(XmlFormat, MissingFilesAndResourcesAndUnwritablePathsThrow)
{
    Report report;
    EXPECT_THROW(report.loadFromFile(QStringLiteral("/nonexistent/report01.fr3")), EReportError);
    EXPECT_THROW(report.loadFromResource(QStringLiteral("nosuchtemplate")), EResNotFound);
    EXPECT_THROW(report.saveToFile(QStringLiteral("/nonexistent/dir/report01.fr3")), EReportError);
}

} // namespace
