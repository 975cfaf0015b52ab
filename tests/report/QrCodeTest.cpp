// QR codes read back the way a phone reads them: the page painted at a printer's resolution and
// decoded with zbarimg.

#include "QrCode.h"

#include "ReportDesigner.h"
#include "ReportError.h"
#include "ReportTestSupport.h"

#include <QPixmap>

using namespace zelvo;

namespace {

// The margins leave 60 - 2 * 4 = 52 mm of height. One band of 50 mm fits, a second does not, so
// every record gets its own page and the page index equals the record index.
ReportTemplate qrTemplate(const QString& AContent, const QRectF& ARect = QRectF(5, 5, 40, 40))
{
    ReportTemplate t;
    t.page.width = 80;
    t.page.height = 60;
    t.page.marginLeft = t.page.marginRight = 4;
    t.page.marginTop = t.page.marginBottom = 4;
    ReportObject qr;
    qr.kind = ReportObject::Kind::QrCode;
    qr.name = QStringLiteral("Qr");
    qr.rect = ARect;
    qr.text = AContent;
    t.bands.push_back(
        {ReportBand::Kind::MasterData, QStringLiteral("Data"), 0, 50, QStringLiteral("TicketDaten"), {qr}});
    return t;
}

// The lookup hands out AData under its own name and null for any other, so the template must name
// exactly this data set.
PreparedReport prepare(const ReportTemplate& ATemplate, UserDataSet& AData,
                       const ReportVariables& AVariables = {})
{
    return prepareReport(
        ATemplate, [&](const QString& AName) { return AName == AData.name() ? &AData : nullptr; },
        QDateTime::currentDateTime(), AVariables);
}

TEST(QrCode, EveryTicketScansAsItsContentAtThermalAndOfficeResolutions)
{
    const QString code = QStringLiteral("[TicketDaten.\"Ticketcode\"]");
    // The variable case needs two replacements: [QRText] becomes the address, and the ticket code
    // expression inside that address is then filled in for each record.
    const struct
    {
        const char* what;
        QString content;
        ReportVariables variables;
        QString expected; // %1: the ticket code
    } cases[] = {
        {"the code", code, {}, QStringLiteral("%1")},
        {"a portal address through a variable",
         QStringLiteral("[QRText]"),
         {{QStringLiteral("QRText"), {QStringLiteral("http://login.example/?code=") + code, true}}},
         QStringLiteral("http://login.example/?code=%1")},
        {"text beyond ASCII",
         QStringLiteral("WLAN Café Möwe: ") + code,
         {},
         QStringLiteral("WLAN Café Möwe: %1")},
    };
    test::TicketData data(2);
    for (const auto& c : cases) {
        // One ticket a page: the band fills it.
        const PreparedReport report = prepare(qrTemplate(c.content), data, c.variables);
        ASSERT_EQ(report.pages.size(), 2u);
        // A module of 0.5 mm is 4.0 dots at 203 dpi, 5.9 at 300 and 11.8 at 600, so fitting
        // modules to whole dots works out differently at each resolution.
        for (int dpi : {203, 300, 600})
            for (int page = 0; page < 2; ++page) {
                SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(dpi) + " dpi, page " +
                             std::to_string(page + 1));
                EXPECT_EQ(test::scanQrCodes(test::renderedPage(report, page, dpi)),
                          QStringList{c.expected.arg(test::ticketCode(page))});
            }
    }
}

TEST(QrCode, ModulesKeepTheirSizeAndAFrameTooSmallShrinksThem)
{
    // 0.5 mm modules are 4 dots at 203 dpi: the symbol with its quiet zone is (size + 8) x 4 dots.
    test::TicketData data(1);
    // The symbol's size depends on its content, so the same code is encoded here to learn the
    // module count. The check below must come before the result is dereferenced.
    const auto symbol = QrSymbol::encode(test::ticketCode(0));
    ASSERT_TRUE(symbol);
    const int modules = symbol->size() + 2 * QrQuietZone;
    // Measures from the leftmost to the rightmost dark pixel of the whole picture, so the symbol
    // must be the only dark thing on the page. The light quiet zone is not counted. A picture
    // without dark pixels gives minus its width, which matches no symbol.
    const auto darkWidth = [](const QImage& AImage) {
        int left = AImage.width(), right = -1;
        for (int y = 0; y < AImage.height(); ++y)
            for (int x = 0; x < AImage.width(); ++x)
                if (qGray(AImage.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    };
    const QString content = QStringLiteral("[TicketDaten.\"Ticketcode\"]");
    const QImage roomy = test::renderedPage(prepare(qrTemplate(content), data), 0, 203);
    EXPECT_EQ(darkWidth(roomy), symbol->size() * 4);

    // A frame of 8 mm cannot hold 0.5 mm modules: they shrink to what fits, still whole dots.
    const QImage tight = test::renderedPage(prepare(qrTemplate(content, QRectF(5, 5, 8, 8)), data), 0, 203);
    // Both steps round down, so symbol and quiet zone stay within the frame. 8 mm are 63 dots; a
    // symbol of 21 modules needs 29 with its quiet zone, and 63 / 29 gives 2 dots per module, 58
    // dots in all.
    const int dots = int(8 / 25.4 * 203) / modules;
    EXPECT_EQ(darkWidth(tight), symbol->size() * dots);
    EXPECT_EQ(test::scanQrCodes(tight), QStringList{test::ticketCode(0)});
}

TEST(QrCode, ContentNoCodeHoldsNamesTheObjectAndAnEmptyOneDrawsNothing)
{
    test::TicketData data(1);
    try {
        // Lower-case letters need the byte mode of QR codes, whose largest symbol holds 2953
        // bytes, so 3000 cannot fit at any size. The error comes while preparing, before anything
        // is painted.
        prepare(qrTemplate(QString(3000, u'x')), data);
        ADD_FAILURE() << "3000 characters made a QR code";
    } catch (const ETemplateError& e) {
        EXPECT_EQ(e.operatorText(),
                  QStringLiteral("der Inhalt des QR-Codes ist zu lang (3000 Zeichen) (Objekt „Qr“)"));
    }

    // Empty content is not an error: the object stays on the prepared page without a symbol, and
    // its place is left blank.
    const ReportVariables empty{{QStringLiteral("QRText"), {QString(), false}}};
    const PreparedReport report = prepare(qrTemplate(QStringLiteral("[QRText]")), data, empty);
    EXPECT_FALSE(report.pages.at(0).objects.at(0).qr);
    EXPECT_TRUE(test::scanQrCodes(test::renderedPage(report, 0, 203)).isEmpty());
}

TEST(QrCode, TheDesignerAddsEditsAndShowsItLive)
{
    Report report;
    report.setReportTemplate(qrTemplate(QStringLiteral("x")));
    ReportDesigner designer;
    designer.setReport(&report);
    designer.show();

    const QString name = designer.addObject(ReportObject::Kind::QrCode);
    EXPECT_EQ(name, u"QrCode1");
    const ReportObject* added = designer.selected();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->text, QStringLiteral("[TicketDaten.\"Ticketcode\"]"));
    EXPECT_EQ(added->rect, QRectF(2, 2, 25, 25));
    // At its default place the new object would overlap the first one, which covers 5 to 45 mm
    // across. From 46 mm on, both symbols stay readable for the scan below.
    designer.setSelectedGeometry(QRectF(46, 5, 25, 25));

    auto* text = designer.findChild<QWidget*>(QStringLiteral("edText"));
    auto* module = designer.findChild<QWidget*>(QStringLiteral("edModule"));
    auto* font = designer.findChild<QWidget*>(QStringLiteral("btnFont"));
    ASSERT_TRUE(text && module && font);
    // The editors follow the kind of the selected object: a QR code has content and a module size
    // but no use for a font.
    EXPECT_TRUE(text->isEnabled());
    EXPECT_TRUE(module->isEnabled());
    EXPECT_FALSE(font->isEnabled());

    designer.setSelectedText(QStringLiteral("http://login.example/"));
    // A module size above the limit is cut to 5 instead of being refused, while 0.625 is within
    // range and kept unrounded. It is 5/8, exact in binary, so the plain comparison holds.
    designer.setSelectedModuleSize(9);
    EXPECT_EQ(designer.selected()->moduleSize, 5);
    designer.setSelectedModuleSize(0.625);
    EXPECT_EQ(designer.selected()->moduleSize, 0.625);
    // The canvas draws the content as it stands now; the other object's "x" scans beside it.
    designer.clearSelection();
    QStringList scanned =
        test::scanQrCodes(designer.findChild<QWidget*>(QStringLiteral("designerCanvas"))->grab().toImage());
    // Sorting makes the comparison independent of the order in which the scanner reports the two
    // symbols.
    scanned.sort();
    EXPECT_EQ(scanned, (QStringList{QStringLiteral("http://login.example/"), QStringLiteral("x")}));

    // The selection was cleared above, and deleteSelected() acts on the selected object, so one
    // has to be chosen first. The deletion shows in the report's own template, with no separate
    // step to save it.
    designer.selectObject(QStringLiteral("Qr"));
    EXPECT_TRUE(designer.deleteSelected());
    EXPECT_FALSE(report.reportTemplate().findObject(QStringLiteral("Qr")));
}

} // namespace
