/*
 * Drives a ReportDesigner on the standard template as a user and as the host program would: with
 * mouse and key events, through its widgets, and through its own methods. The designer edits the
 * Report it was given by pointer, so the tests change something on one side and read the result
 * from the report's template, or from a file saved and loaded again. Positions and sizes are
 * millimetres within a band; the canvas turns them into pixels for the mouse. The Designer fixture
 * shows the window before each test, while the hand-over test opens its own designer modally.
 */
#include "DesignerCanvas.h"
#include "ReportDesigner.h"
#include "ReportError.h"
#include "ReportTestSupport.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zelvo;

namespace {

class Designer : public ::testing::Test
{
protected:
    // The template is loaded before setReport, so the designer opens on a filled report. The
    // canvas is found by its object name, which has to stay as it is.
    void SetUp() override
    {
        report.loadFromResource(QStringLiteral("standardfr3"));
        designer.setReport(&report);
        designer.show();
        canvas = designer.findChild<DesignerCanvas*>(QStringLiteral("designerCanvas"));
        ASSERT_TRUE(canvas);
    }

    // Works out the place anew at each call, so it follows an object that has moved. AName must be
    // in the template.
    QPoint centreOf(const QString& AName)
    {
        ReportBand* band = nullptr;
        const ReportObject* object = report.reportTemplate().findObject(AName, &band);
        return canvas->objectRect(*band, object->rect).center().toPoint();
    }

    // Press, one move over the whole distance, release. The move is built by hand to say that the
    // left button is still held while no button changes, which is what makes it a drag.
    void drag(const QPoint& AFrom, const QPoint& ATo)
    {
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, AFrom);
        QMouseEvent move(QEvent::MouseMove, ATo, canvas->mapToGlobal(ATo), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, ATo);
    }

    QRectF rectOf(const QString& AName) { return report.reportTemplate().findObject(AName)->rect; }

    // Declared before the designer, which keeps a pointer to it: members are destroyed in reverse
    // order, so the report outlives the designer.
    Report report;
    ReportDesigner designer;
    DesignerCanvas* canvas = nullptr;
};

TEST_F(Designer, MouseSelectsMovesAndResizes)
{
    const double scale = canvas->pixelsPerMm();
    // Memo1 starts at 11 mm from the left and 46.3 mm from the top, so 10 right and 5 up give 21
    // and 41.3. The int() cuts to whole pixels, hence the tolerance below.
    drag(centreOf("Memo1"), centreOf("Memo1") + QPoint(int(10 * scale), int(-5 * scale)));
    EXPECT_EQ(designer.selectedObject(), u"Memo1");
    EXPECT_NEAR(rectOf("Memo1").left(), 21, 0.11);
    EXPECT_NEAR(rectOf("Memo1").top(), 41.3, 0.11);
    // Moving must leave the size alone.
    EXPECT_EQ(rectOf("Memo1").size(), QSizeF(63, 9));

    // The handle belongs to the selected object, so this relies on the drag above having selected
    // Memo1. 63 x 9 mm grows by 6 and 3 to 69 x 12.
    const QPoint handle = canvas->handleRect().center().toPoint();
    drag(handle, handle + QPoint(int(6 * scale), int(3 * scale)));
    EXPECT_NEAR(rectOf("Memo1").width(), 69, 0.11);
    EXPECT_NEAR(rectOf("Memo1").height(), 12, 0.11);
    EXPECT_NEAR(rectOf("Memo1").left(), 21, 0.11); // resizing keeps the corner

    // A click on an empty part of a band selects the band, and new objects go there.
    const QRectF footer = canvas->bandRect(*report.reportTemplate().findBand(QStringLiteral("PageFooter1")));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, (footer.topLeft() + QPointF(3, 3)).toPoint());
    EXPECT_EQ(designer.currentBand(), u"PageFooter1");
    EXPECT_TRUE(designer.selectedObject().isEmpty());
}

TEST_F(Designer, ObjectsStayInsideTheirBandOnTenthMillimetres)
{
    ASSERT_TRUE(designer.selectObject(QStringLiteral("Memo3"))); // footer band: 190 x 6 mm
    designer.moveSelected(500, 500);
    // Memo3 is 54 x 5 mm, so the far corner of the band stops it at 190 - 54 = 136 and 6 - 5 = 1.
    EXPECT_EQ(rectOf("Memo3"), QRectF(136, 1, 54, 5));
    // Left -3 is raised to 0, width 300 is cut to the band's 190, and 0.04 and 2.26 round to the
    // tenths 0 and 2.3.
    designer.setSelectedGeometry(QRectF(-3, 0.04, 300, 2.26));
    EXPECT_EQ(rectOf("Memo3"), QRectF(0, 0, 190, 2.3));
}

TEST_F(Designer, EditsReachTheSavedTemplate)
{
    ASSERT_TRUE(designer.selectObject(QStringLiteral("Memo1")));
    // Setting the text in the panel is enough; no further step applies it to the template.
    designer.findChild<QPlainTextEdit*>(QStringLiteral("edText"))
        ->setPlainText(QStringLiteral("Ihre Tickets"));
    // A copy of the whole font is changed and set back, so the attributes not touched here keep
    // their values.
    ReportFont font = designer.selected()->font;
    font.pointSize = 20;
    font.bold = true;
    designer.setSelectedFont(font);

    ASSERT_TRUE(designer.selectBand(QStringLiteral("MasterData1")));
    const QString added = designer.addObject(ReportObject::Kind::Memo);
    // addObject leaves the new object selected, so Memo4 has to be selected first or the Delete
    // key would remove the wrong one.
    ASSERT_TRUE(designer.selectObject(QStringLiteral("Memo4")));
    QTest::keyClick(&designer, Qt::Key_Delete);
    EXPECT_TRUE(designer.isModified());

    QTemporaryDir dir;
    report.saveToFile(dir.filePath(QStringLiteral("report01.fr3")));
    // A second Report sees only what the file holds; checking the edited one would not show that
    // anything was saved.
    Report saved;
    saved.loadFromFile(dir.filePath(QStringLiteral("report01.fr3")));
    const ReportTemplate& t = saved.reportTemplate();
    EXPECT_EQ(t.findObject(QStringLiteral("Memo1"))->text, u"Ihre Tickets");
    EXPECT_EQ(t.findObject(QStringLiteral("Memo1"))->font.pointSize, 20);
    EXPECT_TRUE(t.findObject(QStringLiteral("Memo1"))->font.bold);
    EXPECT_FALSE(t.findObject(QStringLiteral("Memo4")));
    ReportBand* band = nullptr;
    // The cast reaches the findObject that also reports the band; nothing is changed through it.
    const ReportObject* memo = const_cast<ReportTemplate&>(t).findObject(added, &band);
    ASSERT_TRUE(memo);
    EXPECT_EQ(band->name, u"MasterData1");
}

TEST_F(Designer, NewObjectsGetTheDefaultsAndFreeNames)
{
    const QString memo = designer.addObject(ReportObject::Kind::Memo);
    EXPECT_EQ(memo, u"Memo2"); // Memo1, Memo3 and Memo4 are taken
    const ReportObject* object = designer.selected();
    EXPECT_EQ(object->font, (ReportFont{QStringLiteral("Arial"), 10, false, false, false, Qt::black}));
    EXPECT_EQ(designer.addObject(ReportObject::Kind::Shape), u"Shape2");
    EXPECT_EQ(designer.addObject(ReportObject::Kind::Line), u"Line2");
    // A file that is no picture adds nothing.
    EXPECT_THROW(designer.addPicture("not a png", ReportPicture::Format::Png), EReportError);
    // Picture1 is taken, so Picture2 is the name the refused picture would have got.
    EXPECT_FALSE(report.reportTemplate().findObject(QStringLiteral("Picture2")));

    // A report without a template opens on the default page and gets a band for the first object.
    report.clear();
    // Set again so that the designer takes up the emptied report.
    designer.setReport(&report);
    EXPECT_EQ(report.reportTemplate().page,
              (ReportPage{9, 210, 297, ReportPage::Orientation::Portrait, 10, 10, 10, 10}));
    EXPECT_EQ(designer.addObject(ReportObject::Kind::Memo), u"Memo1");
    ASSERT_EQ(report.reportTemplate().bands.size(), 1u);
    // The band fills the page between its margins: 297 - 10 - 10 = 277 mm.
    EXPECT_NEAR(report.reportTemplate().bands[0].height, 277, 0.01);
}

TEST_F(Designer, OffersOnlyLayoutCommands)
{
    QStringList actions;
    for (const QAction* action : designer.findChildren<QAction*>())
        if (!action->objectName().isEmpty())
            actions << action->objectName();
    // Sorted, so the order in which the actions were created does not matter. A new named action
    // fails this test until it is listed.
    actions.sort();
    EXPECT_EQ(actions, (QStringList{"actAddLine", "actAddPicture", "actAddQrCode", "actAddShape",
                                    "actAddText", "actClose", "actDelete"}));
}

TEST_F(Designer, HostDecidesWhetherItCloses)
{
    int asked = 0;
    bool allow = false;
    // The handler reads allow by reference, so changing the variable later changes the answer
    // without installing another handler.
    designer.setCloseHandler([&] {
        ++asked;
        return allow;
    });
    designer.close();
    designer.reject(); // Escape
    designer.findChild<QAction*>(QStringLiteral("actClose"))->trigger();
    // Three ways to close, each asking exactly once; a way that led through another and asked
    // twice would raise the count.
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(designer.isVisible());
    allow = true;
    designer.close();
    EXPECT_EQ(asked, 4);
    EXPECT_FALSE(designer.isVisible());
}

TEST_F(Designer, ListsTheStandardTemplateWithReadableCaptionsBesideTheNames)
{
    // In the order of the list: each band, followed by its objects.
    const struct
    {
        const char* Name;
        const char* Caption;
    } cases[] = {
        {"ReportTitle1", "Kopfbereich"},
        {"Picture1", "Bild"},
        {"Memo1", "Text „Zelvo Ticket(s)“"},
        {"Date", "Datum"},
        {"Line1", "Linie"},
        {"MasterData1", "Ticketbereich (je Ticket)"},
        {"Shape1", "Rahmen"},
        {"Memo4", "Text „Ticketcode“"},
        {"frxDBDataset1_id", "Ticketcode"},
        {"TicketDatenDauer", "Dauer"},
        {"TicketDatenGeraete", "Geräte"},
        {"TicketDatenBetrag", "Betrag"},
        {"TicketDatenNachdruck", "Nachdruck"},
        {"PageFooter1", "Fußbereich (je Seite)"},
        {"Memo3", "Seitenzahl"},
    };
    auto* list = designer.findChild<QListWidget*>(QStringLiteral("lstObjects"));
    ASSERT_TRUE(list);
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->item(i)->text().trimmed());
    // Fatal, because the loop below uses the same index for both lists and would otherwise run
    // past the end of cases.
    ASSERT_EQ(entries.size(), int(std::size(cases)));
    // The list puts two blanks before the name, as in "Datum  (Date)"; the panel's label further
    // down has one.
    for (int i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i], QStringLiteral("%1  (%2)")
                                  .arg(QString::fromUtf8(cases[i].Caption), QLatin1String(cases[i].Name)));

    // An entry selects its object; the panel names it the same way.
    QListWidgetItem* code = list->findItems(QStringLiteral("(frxDBDataset1_id)"), Qt::MatchEndsWith).value(0);
    ASSERT_TRUE(code);
    list->setCurrentItem(code);
    // setCurrentItem does not count as a click, so the signal is emitted by hand.
    emit list->itemClicked(code);
    EXPECT_EQ(designer.selectedObject(), u"frxDBDataset1_id");
    EXPECT_EQ(designer.findChild<QLabel*>(QStringLiteral("labObjectName"))->text(),
              QStringLiteral("Ticketcode (frxDBDataset1_id)"));
    // A finger steps a field by whole millimetres.
    const double left = rectOf("frxDBDataset1_id").left();
    // The button acts on the object just selected through the list.
    designer.findChild<QPushButton*>(QStringLiteral("edLeftPlus"))->click();
    EXPECT_NEAR(rectOf("frxDBDataset1_id").left(), left + 1, 0.01);
}

TEST_F(Designer, FitsLandscapeAndUprightScreensWithAScrollingPanel)
{
    auto* panel = designer.findChild<QScrollArea*>(QStringLiteral("designerPropertiesScroll"));
    ASSERT_TRUE(panel);
    for (const QSize size : {QSize(1024, 768), QSize(800, 1280)}) {
        SCOPED_TRACE(size.width());
        designer.resize(size);
        // Lets the layout settle before any geometry is read.
        QApplication::processEvents();
        // A window does not shrink below the minimum its layout asks for, so a different size
        // means the contents do not fit.
        EXPECT_EQ(designer.size(), size) << "the designer needs more room than the screen has";
        // Upright, the panel lies under the page; either way it lies wholly inside the window.
        const QRect page = designer.findChild<QScrollArea*>(QStringLiteral("designerScroll"))->geometry();
        // For 800 x 1280 the panel must start lower than the page; for 1024 x 768 it must not.
        EXPECT_EQ(panel->geometry().top() > page.top(), size.height() > size.width());
        EXPECT_TRUE(designer.rect().contains(panel->geometry())) << panel->geometry().width();
    }
}

// Does without the fixture, whose SetUp would already have shown the designer before a handler for
// shown could be connected.
TEST(DesignerHandOver, HandlerInstalledWhenShownSavesTheTemplateAtEveryClose)
{
    // The program's flow: when the designer shows, it hooks the close; closing saves the operator's file.
    Report report;
    report.loadFromResource(QStringLiteral("standardfr3"));
    ReportDesigner designer;
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("report01.fr3"));
    QObject::connect(&designer, &ReportDesigner::shown, [&] {
        designer.setCloseHandler([&] {
            report.saveToFile(fileName);
            return true;
        });
    });
    // Queued before designReport blocks, and run by the event loop that designReport starts;
    // without the close the test would hang there.
    QTimer::singleShot(0, &designer, [&] {
        designer.selectObject(QStringLiteral("Memo1"));
        designer.moveSelected(1, 0);
        designer.close();
    });
    designer.designReport(&report); // modal until the close above
    Report saved;
    saved.loadFromFile(fileName);
    // 11 mm in the standard template plus the 1 mm moved.
    EXPECT_NEAR(saved.reportTemplate().findObject(QStringLiteral("Memo1"))->rect.left(), 12, 0.01);
}

} // namespace

TEST_F(Designer, EveryFieldAScreenReaderReachesHasAName)
{
    QStringList unnamed;
    for (QWidget* w : designer.findChildren<QWidget*>()) {
        // Scroll areas are panes around what they scroll, and a spin box reads for its own text field.
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&designer) ||
            qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        // A name made of blanks counts as missing. The offenders are collected, so one run reports
        // them all with object name and class.
        if (iface && iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << w->objectName() + u'(' + QString::fromLatin1(w->metaObject()->className()) + u')';
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", ").toStdString();
}
