// The main window: its controls, the page state, the back button, the menu
// and the tile grids.

#include "LoginU.h"
#include "MainWindowRoles.h"
#include "PirkoMainU.h"
#include "TClientLayout.h"
#include "TGridLayout.h"
#include "TListBox.h"
#include "TMultiView.h"

#include <QAbstractButton>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace zelvo;
using namespace zelvo::test;

namespace {

// Gives each test its own window with all pages built, already exposed, so geometry can be read at
// once. No units are started and nobody is logged in.
class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        w = std::make_unique<TfrmMain>();
        // Sized before it is shown, so the first layout already happens at the design size. The
        // test of the first show relies on no other resize having taken place.
        w->resize(TfrmMain::DesignWidth, TfrmMain::DesignHeight);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }

    // Lets a running slide finish, so positions and visibility are final.
    void SettleSlide()
    {
        // Gives up after about two seconds (200 waits of 10 ms) without failing; a slide that is
        // still running shows up in the position checks that follow.
        for (int i = 0; i < 200 && w->tcMain->isSliding(); ++i)
            QTest::qWait(10);
    }

    std::unique_ptr<TfrmMain> w;
};

// Number of distinct columns and rows the visible buttons occupy.
template <class TControl> std::pair<int, int> Shape(const QList<TControl*>& AButtons)
{
    // Counts distinct left and top edges: eight buttons in four columns and two rows have 4
    // different x and 2 different y, giving {4, 2}.
    QSet<int> xs, ys;
    for (QWidget* b : AButtons) {
        // Asks for isHidden, not isVisible: buttons on a page that is not current are invisible
        // without being hidden themselves, and they still have to be counted.
        if (!b->isHidden()) {
            xs.insert(b->x());
            ys.insert(b->y());
        }
    }
    return {int(xs.size()), int(ys.size())};
}

// Each shown control of AGrid is exactly one cell in size and lies inside the
// grid; neighbouring cells are CellGap apart, so the controls fill the grid.
template <class TControl>
void ExpectControlsFillTheirCells(const TGridLayout& AGrid, const QList<TControl*>& AControls)
{
    const QSize cell(AGrid.itemWidth(), AGrid.itemHeight());
    QList<int> xs, ys;
    for (QWidget* c : AControls) {
        if (c->isHidden())
            continue;
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_EQ(c->size(), cell);
        // Both rectangles are in the grid's own coordinates, which holds only while the controls
        // are its direct children.
        EXPECT_TRUE(AGrid.rect().contains(c->geometry()));
        xs.append(c->x());
        ys.append(c->y());
    }
    // Each column occurs once per row in xs, so a full grid of 4 by 2 collects 8 values there;
    // sorting and removing duplicates leaves the 4 column edges in order.
    for (QList<int>* edges : {&xs, &ys}) {
        std::sort(edges->begin(), edges->end());
        edges->erase(std::unique(edges->begin(), edges->end()), edges->end());
    }
    // An unused column between two used ones would show as a step twice as wide. With a single
    // column there is no step to check.
    for (int i = 1; i < xs.size(); ++i)
        EXPECT_EQ(xs[i] - xs[i - 1], cell.width() + TGridLayout::CellGap);
    for (int i = 1; i < ys.size(); ++i)
        EXPECT_EQ(ys[i] - ys[i - 1], cell.height() + TGridLayout::CellGap);
}

// The contrast ratio of two colours as accessibility guidelines define it (1 to 21).
double Contrast(const QColor& A, const QColor& B)
{
    // Undoes the colour channels' gamma before weighting them, giving 0 for black and 1 for white.
    const auto luminance = [](const QColor& C) {
        const auto channel = [](double V) {
            return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(C.redF()) + 0.7152 * channel(C.greenF()) + 0.0722 * channel(C.blueF());
    };
    const double a = luminance(A);
    const double b = luminance(B);
    // The order of the two colours does not matter. Black against white gives 1.05 / 0.05 = 21,
    // equal colours give 1, and the added 0.05 keeps the divisor above zero.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

TEST_F(MainWindow, ControlsCarryTheirNamesAndGermanTexts)
{
    struct Case
    {
        const char* Name;
        const char* Text;
    };
    const Case cases[] = {
        {"btnBack", "Beenden"},
        {"btnMenu", "Menü"},
        {"btnExit", "Beenden"},
        {"lbCaptionMain", "Zelvo"},
        {"labInfo", "labInfo"},
        {"labVersion", "Version"},
        {"Layout1", "Ticket"},
        {"Layout2", "Ticket Check"},
        {"Layout3", "Storno"},
        {"Layout4", "Abschlag"},
        {"Button1", "Drucken"},
        {"Button2", "Speichern"},
        {"ListBoxItem2", "Druckdesigner"},
        {"ListBoxItem3", "Einstellungen"},
        {"ListBoxItem4", "Beenden"},
        {"ListBoxItem5", "Abmelden"},
        {"SpeedButton13", "Standard wiederherstellen"},
        {"btnEditTemplate", "Bearbeiten"},
        {"btnTemplateStandard", "Standard wiederherstellen"},
        {"btnTestConnection", "Verbindung testen"},
        {"btnProxyStandard", "Standard wiederherstellen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* control = w->findChild<QWidget*>(QString::fromLatin1(c.Name));
        ASSERT_NE(control, nullptr);
        // Read as a Qt property, because the controls are of different classes. A class without a
        // text property yields an empty string and fails. The expected text is UTF-8 because of
        // the umlaut.
        EXPECT_EQ(control->property("text").toString(), QString::fromUtf8(c.Text));
    }

    // Controls the other parts of the program address by name.
    for (const char* name : {"tbMain",
                             "Layout27",
                             "Layout28",
                             "AniInd",
                             "loMain",
                             "tcMain",
                             "rectLogin",
                             "MultiView1",
                             "ListBox1",
                             "Rectangle1",
                             "GridLayout1",
                             "GridLayout2",
                             "lbTicket0",
                             "lbTicket7",
                             "Rectangle3",
                             "Label16",
                             "tbCreateTicketCount",
                             "frxPreview1",
                             "edTicketCode",
                             "btnCheckCancel",
                             "labCheckCancelButton",
                             "rectCheckCancel",
                             "labCheckCancel",
                             "swReportPreview",
                             "edProxyHost",
                             "edProxyPort",
                             "edProxyUsername",
                             "edProxyPassword",
                             "mmLog"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(w->findChild<QWidget*>(QString::fromLatin1(name)), nullptr);
    }
    EXPECT_EQ(w->windowTitle(), "Zelvo");
}

// Pins the pages by object name and header text, while EachPageStandsAtTheIndexOfItsName ties the
// same order to the enum and the window's members. A page added or moved has to be entered in
// both.
TEST_F(MainWindow, PagesAreInTheirIndexOrder)
{
    const char* pages[] = {"tiTicketMenu",   "tiCreateTicket", "tiTicketVorschau", "tiCheckCancel",
                           "tiCancelTicket", "tiAbschlag",     "tiPrintDesigner",  "tiOptions",
                           "tiLog",          "tiSales",        "tiShift"};
    const char* headers[] = {"TicketMenu", "CreateTicket", "TicketVorschau", "CheckCancel",
                             "Frei",       "Abschlag",     "PrintDesigner",  "Options",
                             "Log",        "Verkaeufe",    "Schicht"};
    // Must hold before the loop, which asks for tabs 0 to 10.
    ASSERT_EQ(w->tcMain->count(), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(w->tcMain->tab(i)->objectName(), pages[i]);
        EXPECT_EQ(w->tcMain->tabText(i), headers[i]);
    }
    EXPECT_EQ(w->tcMain->currentIndex(), PageIndex(TMainPage::TicketMenu));
}

TEST_F(MainWindow, CreatedWithTestControlsAndBusyIndicatorHidden)
{
    for (const char* name : {"testButton3", "testButton", "testMemo", "testListBoxItem1", "AniInd"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(w->findChild<QWidget*>(QString::fromLatin1(name))->isHidden());
    }
    // The menu is still closed, so these entries are not visible yet; isHidden tells whether an
    // entry itself was taken out of the menu.
    for (QWidget* entry : {w->ListBoxItemSales, DesignerMenuEntry(*w), OptionsMenuEntry(*w),
                           LogOffMenuEntry(*w), ExitMenuEntry(*w)})
        EXPECT_FALSE(entry->isHidden()) << entry->objectName().toStdString();
    EXPECT_FALSE(LogOffMenuEntry(*w)->isEnabled()) << "no one to log off before a login";
    EXPECT_FALSE(DeductionTile(*w)->isEnabled());
    EXPECT_TRUE(TicketTile(*w)->isEnabled());
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_FALSE(w->Timer2->isActive());
    EXPECT_EQ(w->Timer1->interval(), 1000);
    EXPECT_EQ(w->tbCreateTicketCount->minimum(), 1);
    EXPECT_EQ(w->tbCreateTicketCount->maximum(), 10);
    EXPECT_EQ(w->tbCreateTicketCount->value(), 1);
    EXPECT_FALSE(TicketStandardButton(*w)->isEnabled());
    EXPECT_EQ(w->edProxyPassword->echoMode(), QLineEdit::Password);
}

TEST_F(MainWindow, EachPageStandsAtTheIndexOfItsName)
{
    using enum TMainPage;
    const std::pair<TMainPage, TTabItem*> pages[] = {{TicketMenu, w->tiTicketMenu},
                                                     {CreateTicket, w->tiCreateTicket},
                                                     {TicketVorschau, w->tiTicketVorschau},
                                                     {CheckCancel, w->tiCheckCancel},
                                                     {CancelTicket, w->tiCancelTicket},
                                                     {Abschlag, w->tiAbschlag},
                                                     {PrintDesigner, w->tiPrintDesigner},
                                                     {Options, w->tiOptions},
                                                     {Log, w->tiLog},
                                                     {Sales, w->tiSales},
                                                     {Shift, w->tiShift}};
    // Together with the loop this shows that the table leaves out no page. A tab missing from the
    // control would have index -1 and match no page.
    EXPECT_EQ(w->tcMain->count(), int(std::size(pages)));
    for (const auto& [page, tab] : pages)
        EXPECT_EQ(w->tcMain->indexOf(tab), PageIndex(page)) << tab->objectName().toStdString();
}

TEST_F(MainWindow, BackButtonFollowsThePageTable)
{
    struct Case
    {
        TMainPage From;
        TMainPage To; // equal to From: the button does nothing
    };
    using enum TMainPage;
    // The preview is the one page that leads back to something other than the home page: from
    // TicketVorschau a click goes to CreateTicket, and a second one would go on to TicketMenu.
    const Case cases[] = {
        {TicketMenu, TicketMenu},    {CreateTicket, TicketMenu},   {TicketVorschau, CreateTicket},
        {CheckCancel, TicketMenu},   {CancelTicket, CancelTicket}, {Abschlag, TicketMenu},
        {PrintDesigner, TicketMenu}, {Options, TicketMenu},        {Log, Log},
        {Sales, TicketMenu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(PageIndex(c.From));
        w->tcMain->setCurrentIndex(PageIndex(c.From));
        SettleSlide();
        // click() also reaches a hidden button, so the home page, where the button is not shown,
        // can be tested in the same way.
        w->btnBack->click();
        EXPECT_EQ(w->tcMain->currentIndex(), PageIndex(c.To));
        if (c.To != c.From) {
            // The way back slides in from the left.
            EXPECT_TRUE(w->tcMain->isSliding());
            EXPECT_LT(w->tcMain->currentWidget()->x(), 0);
        }
        SettleSlide();
        EXPECT_EQ(w->tcMain->currentWidget()->pos(), QPoint(0, 0));
    }
}

TEST_F(MainWindow, ForwardSlideComesFromTheRightAndLeavesOnlyTheNewPage)
{
    w->SlideTo(w->tiCheckCancel);
    // The new page is current as soon as the slide starts; only its position lags behind. The
    // checks up to SettleSlide must therefore run before any wait lets the slide move on.
    EXPECT_EQ(w->tcMain->currentWidget(), w->tiCheckCancel);
    EXPECT_GT(w->tiCheckCancel->x(), 0);
    EXPECT_TRUE(w->tiTicketMenu->isVisible()) << "the old page stays on screen while it slides out";
    SettleSlide();
    EXPECT_EQ(w->tiCheckCancel->pos(), QPoint(0, 0));
    EXPECT_FALSE(w->tiTicketMenu->isVisible());
    EXPECT_TRUE(w->btnBack->isVisible());
}

TEST_F(MainWindow, SetStateGivesTheMenuOnlyToTheHomePage)
{
    // Goes through the pages by count, so a new page is covered too and has to follow the same
    // rule. The buttons are checked right after the index changes, without waiting for a slide.
    for (int page = 0; page < w->tcMain->count(); ++page) {
        SCOPED_TRACE(page);
        w->tcMain->setCurrentIndex(page);
        const bool home = page == PageIndex(TMainPage::TicketMenu);
        EXPECT_EQ(w->btnMenu->isVisible(), home);
        // The shift report after a log off is left only by its "Fertig".
        EXPECT_EQ(w->btnBack->isVisible(), !home && w->tcMain->tab(page) != w->tiShift);
        EXPECT_EQ(w->MultiView1->masterButton(), home ? w->btnMenu : nullptr);
    }
}

TEST_F(MainWindow, MenuOpensOnlyOnTheHomePage)
{
    w->tcMain->setCurrentIndex(PageIndex(TMainPage::CheckCancel));
    // Opens the menu by code, because its button is not shown on this page. The request has to be
    // ignored, not merely be out of the user's reach.
    w->MultiView1->showMaster();
    EXPECT_FALSE(w->MultiView1->isShowed());
    EXPECT_FALSE(w->MultiView1->isVisible());

    w->tcMain->setCurrentIndex(PageIndex(TMainPage::TicketMenu));
    // Selects an entry beforehand, so that the -1 expected below proves that opening cleared the
    // selection.
    w->ListBox1->setItemIndex(2);
    w->btnMenu->click();
    ASSERT_TRUE(w->MultiView1->isShowed());
    EXPECT_TRUE(w->MultiView1->isVisible());
    // Prepared as it starts showing: no selection, as high as its five shown entries, fixed size.
    EXPECT_EQ(w->ListBox1->itemIndex(), -1);
    EXPECT_EQ(w->ListBox1->height(), 5 * DesignerMenuEntry(*w)->height());
    // With entries 100 high, as the next test requires, the list is 500 high and the popover 505.
    EXPECT_EQ(w->MultiView1->popoverHeight(), w->ListBox1->height() + 5);
    EXPECT_EQ(w->MultiView1->drawerWidth(), 200);
}

TEST_F(MainWindow, MenuEntriesKeepTheirHeightAndShowTheirWholeTexts)
{
    w->btnMenu->click();
    ASSERT_TRUE(w->MultiView1->isShowed());
    for (QPushButton* entry : {w->ListBoxItemSales, DesignerMenuEntry(*w), OptionsMenuEntry(*w),
                               LogOffMenuEntry(*w), ExitMenuEntry(*w)}) {
        SCOPED_TRACE(entry->text().toStdString());
        EXPECT_EQ(entry->height(), 100);
        // The drawer is 200 wide, so a text may take up 192 pixels.
        EXPECT_LE(entry->fontMetrics().horizontalAdvance(entry->text()), w->MultiView1->drawerWidth() - 8);
    }
}

TEST_F(MainWindow, MenuEntriesOpenOptionsAndClose)
{
    w->btnMenu->click();
    ASSERT_TRUE(w->MultiView1->isShowed());
    OptionsMenuEntry(*w)->click();
    // Choosing an entry has to close the menu as well as open its page.
    EXPECT_FALSE(w->MultiView1->isShowed());
    EXPECT_EQ(w->tcMain->currentWidget(), w->tiOptions);
    EXPECT_FALSE(w->btnMenu->isVisible());

    w->btnBack->click();
    EXPECT_EQ(w->tcMain->currentIndex(), PageIndex(TMainPage::TicketMenu));
    SettleSlide();
    w->btnMenu->click();
    ExitMenuEntry(*w)->click();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindow, ExitButtonClosesTheWindow)
{
    w->btnExit->click();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(MainWindow, TicketGridFollowsTheWindowShape)
{
    struct Case
    {
        QSize Window;
        int Columns;
        int Rows;
    };
    // The square window is the edge case and is arranged like a wide one, with 4 columns; only the
    // upright window gets 2 columns and 4 rows.
    const Case cases[] = {{{1200, 800}, 4, 2}, {{700, 1000}, 2, 4}, {{900, 900}, 4, 2}};
    // The window is reshaped while the home page is shown: the ticket page is
    // not visible then, and its buttons must still be arranged for the new shape.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Window.width());
        w->resize(c.Window);
        // Handles the pending layout events; without it the sizes below could still be those of
        // the previous shape.
        QTest::qWait(0);
        const auto shape = Shape(TicketButtons(*w));
        EXPECT_EQ(shape.first, c.Columns);
        EXPECT_EQ(shape.second, c.Rows);
        // Whole-number division: a grid 1200 wide with 4 columns gives cells of 1200 / 4 - 8 =
        // 292.
        EXPECT_EQ(w->GridLayout2->itemWidth(), w->GridLayout2->width() / c.Columns - 8);
        EXPECT_EQ(w->GridLayout2->itemHeight(), w->GridLayout2->height() / c.Rows - 8);
        ExpectControlsFillTheirCells(*w->GridLayout2, TicketButtons(*w));
    }
}

TEST_F(MainWindow, TilesAndTicketButtonsFillTheirCellsFromTheFirstShow)
{
    // Shown at the design size, which is portrait, and never resized since:
    // the hidden ticket page must have been measured at its real size.
    ASSERT_LT(w->Rectangle1->width(), w->Rectangle1->height());
    // The 2 columns and 4 rows follow from the portrait shape asserted above. A design size in
    // landscape would need 4 and 2 here.
    EXPECT_EQ(w->GridLayout2->itemWidth(), w->GridLayout2->width() / 2 - 8);
    EXPECT_EQ(w->GridLayout2->itemHeight(), w->GridLayout2->height() / 4 - 8);
    ExpectControlsFillTheirCells(*w->GridLayout2, TicketButtons(*w));
    EXPECT_EQ(Shape(Tiles(*w)), std::make_pair(2, 2));
    ExpectControlsFillTheirCells(*w->GridLayout1, Tiles(*w));
}

TEST_F(MainWindow, HomeGridStaysTwoByTwoAfterAResizeOnAnotherPage)
{
    // Leaves the home page first, so that its grid is resized while it is out of sight, the
    // reverse of the ticket grid's test.
    w->tcMain->setCurrentIndex(PageIndex(TMainPage::CreateTicket));
    for (const QSize& size : {QSize(1200, 800), QSize(700, 1000)}) {
        SCOPED_TRACE(size.width());
        w->resize(size);
        QTest::qWait(0);
        EXPECT_EQ(Shape(Tiles(*w)), std::make_pair(2, 2));
        // Measured against the surrounding Rectangle1, not the grid itself, so a grid that missed
        // the resize fails. At a width of 700 a cell is 700 / 2 - 8 = 342 wide.
        EXPECT_EQ(w->GridLayout1->itemWidth(), w->Rectangle1->width() / 2 - 8);
        EXPECT_EQ(w->GridLayout1->itemHeight(), w->Rectangle1->height() / 2 - 8);
        ExpectControlsFillTheirCells(*w->GridLayout1, Tiles(*w));
    }
}

TEST_F(MainWindow, HiddenTicketButtonsGiveTheirCellsToTheOthers)
{
    w->resize(1200, 800);
    // Hides all buttons from the fourth on. The three left fit into one row of the wide window's
    // four columns, hence the shape of 3 by 1 below.
    for (QWidget* b : TicketButtons(*w).mid(3))
        b->hide();
    // One pixel more is enough to have the grid arranged again; setting the same size once more
    // would send no resize event.
    w->resize(1201, 800);
    QTest::qWait(0);
    EXPECT_EQ(Shape(TicketButtons(*w)), std::make_pair(3, 1));
}

TEST_F(MainWindow, FrameLaidOverTheMainAreaFillsIt)
{
    auto* frame = new QWidget(w->loMain);
    frame->show();
    // Checked without handling events in between: a child has to fill the area as soon as it is
    // shown. The login frame in the next test is laid over the window in the same way.
    EXPECT_EQ(frame->geometry(), w->loMain->rect());
    w->resize(800, 700);
    QTest::qWait(0);
    EXPECT_EQ(frame->geometry(), w->loMain->rect());
}

TEST_F(MainWindow, LoginColumnStaysWholeAndInOrderDownToASmallWindow)
{
    auto* frame = new TfraLogin(w->loMain);
    frame->show();
    frame->raise();
    for (const QSize& size : {QSize(TfrmMain::DesignWidth, TfrmMain::DesignHeight), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        w->resize(size);
        QTest::qWait(0);
        // Stops here if the frame did not follow the window, since all positions below are
        // measured within it.
        ASSERT_EQ(frame->geometry(), w->loMain->rect());
        // Starts at -1 so that the first control may begin at 0. As bottom() is the last row
        // inside a rectangle, controls may touch: one from 0 to 47 allows the next to start at 48.
        int above = -1;
        for (QWidget* c : {static_cast<QWidget*>(frame->Rectangle4), static_cast<QWidget*>(frame->edUser),
                           frame->Layout1, static_cast<QWidget*>(frame->edPassword), frame->Layout2,
                           static_cast<QWidget*>(frame->btnLogin)}) {
            SCOPED_TRACE(c->objectName().toStdString());
            // Some controls may sit in nested containers, so their own positions cannot be
            // compared; mapping them to the frame gives all of them one origin.
            const QRect r(c->mapTo(frame, QPoint(0, 0)), c->size());
            EXPECT_TRUE(frame->rect().contains(r));
            EXPECT_GT(r.top(), above) << "overlaps the control above it";
            above = r.bottom();
        }
        EXPECT_EQ(frame->btnLogin->size(), QSize(248, 48));
        // The visible region shrinks when a parent cuts the button off, which its size alone would
        // not reveal.
        EXPECT_EQ(frame->btnLogin->visibleRegion(), QRegion(frame->btnLogin->rect())) << "clipped";
    }
}

TEST_F(MainWindow, TicketTextsShrinkToFitTheirButtonsOnASmallWindow)
{
    // Three lines in every label, the widest content the test tries; an empty or short text would
    // fit without shrinking.
    for (TLabel* label : w->lbTicket)
        label->setText(QStringLiteral("10 x 10080 Minuten\r\n20,00 € / 200,00 €\r\nWochenticket für Gäste"));
    // The small window comes first on purpose: the font check after the loop then also shows that
    // a text shrunk earlier grows back to its full size.
    for (const QSize& size : {QSize(800, 600), QSize(1600, 1200)}) {
        SCOPED_TRACE(size.width());
        w->resize(size);
        QTest::qWait(0);
        for (TLabel* label : w->lbTicket) {
            auto* button = label->parentWidget();
            const QSize room = button->size().shrunkBy(button->layout()->contentsMargins());
            // Wraps the text at the available width. The result still exceeds the room if a single
            // word is too wide or the wrapped lines are too many, and both are checked.
            const QRect text = label->fontMetrics().boundingRect(
                QRect(QPoint(0, 0), room), Qt::AlignCenter | Qt::TextWordWrap, label->text());
            EXPECT_LE(text.width(), room.width()) << button->objectName().toStdString();
            EXPECT_LE(text.height(), room.height()) << button->objectName().toStdString();
        }
    }
    // Where there is room the texts keep their full size.
    EXPECT_EQ(w->lbTicket[0]->font().pixelSize(), 26);
}

TEST_F(MainWindow, EveryButtonAndFieldIsBigEnoughForAFingerOnEveryPage)
{
    for (QWidget* b : {static_cast<QWidget*>(w->btnMenu), static_cast<QWidget*>(w->btnExit)})
        EXPECT_GE(b->height(), 48) << b->objectName().toStdString();
    using enum TMainPage;
    for (TMainPage page : {TicketMenu, CreateTicket, TicketVorschau, CheckCancel, Options}) {
        SCOPED_TRACE(PageIndex(page));
        w->tcMain->setCurrentIndex(PageIndex(page));
        SettleSlide();
        QTest::qWait(0);
        // The home page does not show the back button, so it is measured only on the others.
        if (page != TicketMenu) {
            EXPECT_GE(w->btnBack->height(), 48);
        }
        for (QWidget* c : w->tcMain->currentWidget()->findChildren<QWidget*>()) {
            // Skips what the user cannot see, and the helper widgets that Qt creates inside its
            // own controls under names starting with qt_.
            if (!c->isVisible() || c->objectName().startsWith(QLatin1String("qt_")) ||
                !(qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c)))
                continue;
            EXPECT_GE(c->height(), 48)
                << c->objectName().toStdString() << " " << c->metaObject()->className();
            EXPECT_GE(c->width(), 48) << c->objectName().toStdString();
        }
    }
}

TEST_F(MainWindow, ButtonTextsAndTheLoginFramesTextsAreReadable)
{
    // Brings the button's page up first, so that the button has its final size when a pixel is
    // taken at half its height.
    w->tcMain->setCurrentIndex(PageIndex(TMainPage::Options));
    SettleSlide();
    QPushButton* button = w->btnTestConnection;
    // Taken from the drawn button, because a style sheet can paint a background that the palette
    // does not report. The point near the left edge is meant to miss the centred text.
    const QColor ground = button->grab().toImage().pixelColor(6, button->height() / 2);
    EXPECT_GE(Contrast(button->palette().color(QPalette::ButtonText), ground), 4.5)
        << ground.name().toStdString();

    auto* frame = new TfraLogin(w->loMain);
    frame->show();
    frame->raise();
    QTest::qWait(0);
    // The frame's dark cover lies over the window; its labels are light.
    const QColor cover(8, 7, 7);
    EXPECT_GE(Contrast(frame->lbSaveUser->palette().color(QPalette::WindowText), cover), 4.5);
    // The login button is 48 high, as the test of the login column requires, so row 24 is its
    // middle.
    EXPECT_GE(Contrast(frame->Label2->palette().color(QPalette::WindowText),
                       frame->btnLogin->grab().toImage().pixelColor(6, 24)),
              4.5);
    // White is assumed as the fields' background and not read from them; fields of another colour
    // need another value here.
    for (QLineEdit* edit : {frame->edUser, frame->edPassword})
        EXPECT_GE(Contrast(edit->palette().color(QPalette::PlaceholderText), Qt::white), 4.5)
            << edit->objectName().toStdString() << " "
            << edit->palette().color(QPalette::PlaceholderText).name().toStdString();
}
