// The window's own widgets: page control, slide-in menu, list, switch,
// gauge, busy indicator, SVG icons, tiles and the background picture.

#include "SvgIcon.h"
#include "TAniIndicator.h"
#include "TAppStyle.h"
#include "TArcGauge.h"
#include "TBackgroundPicture.h"
#include "TListBox.h"
#include "TMultiView.h"
#include "TOverlaySlide.h"
#include "TSwitch.h"
#include "TTabControl.h"
#include "TTileButton.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace zelvo;

// Checks the widgets through their public calls and simulated clicks, then compares the state they
// report, their geometry or the pixels they paint. The tests build their own widgets on the stack,
// and children made with new belong to a parent there, which deletes them when the test ends.
// Where something moves over time, the test runs the event loop with qWait or a spy's wait,
// because Qt's timers advance only there. Pictures are compared with a freshly built widget or
// with Qt's own style, so no reference images need to be kept.
TEST(TabControl, ChangesOnlyForAnotherExistingPage)
{
    QWidget host;
    auto* tc = new TTabControl(&host);
    TTabItem* a = tc->addTab("a", "A");
    TTabItem* b = tc->addTab("b", "B");
    host.resize(400, 300);
    tc->resize(400, 300);
    host.show();
    // Attached after both pages are in, so signals raised while adding them are not counted.
    QSignalSpy changes(tc, &QStackedWidget::currentChanged);

    tc->setActiveTabWithTransition(a, TTransitionDirection::Normal);
    tc->setActiveTabWithTransition(nullptr, TTransitionDirection::Normal);
    // Belongs to no tab control, so asking for it must leave page a active, like the null page
    // before it.
    TTabItem stranger;
    tc->setActiveTabWithTransition(&stranger, TTransitionDirection::Normal);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(tc->activeTab(), a);

    tc->setActiveTabWithTransition(b, TTransitionDirection::Normal);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(tc->activeTab(), b);
    // A change during a running slide ends that slide first: one page remains.
    tc->setActiveTabWithTransition(a, TTransitionDirection::Reversed);
    // Checked without waiting: the change is announced as the slide begins, not when it ends.
    EXPECT_EQ(changes.count(), 2);
    // Waits at most 100 rounds of 10 ms, about one second, so a slide that never ends cannot hang
    // the test.
    for (int i = 0; i < 100 && tc->isSliding(); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(a->pos(), QPoint(0, 0));
}

TEST(TabControl, LaysOutPagesThatAreNotShown)
{
    QWidget host;
    auto* tc = new TTabControl(&host);
    tc->addTab("a", "A");
    TTabItem* b = tc->addTab("b", "B");
    auto* inner = new QWidget(b);
    auto* layout = new QVBoxLayout(b);
    // With the layout's default margins the inner widget would be smaller than its page and the
    // exact size below would not match.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inner);
    host.show();
    tc->resize(640, 480);
    // Page b is not the current one, and no event loop has run since the resize. Qt normally puts
    // off a hidden widget's layout until it is shown, so the control has to lay the page out
    // itself.
    EXPECT_EQ(inner->size(), QSize(640, 480));
}

TEST(MultiView, OpensOnlyThroughItsMasterButton)
{
    QWidget area;
    area.resize(600, 400);
    auto* menu = new TMultiView(&area);
    menu->resize(area.size());
    // Declared after its parent, so it is destroyed first and takes itself out of the parent's
    // children; in the other order the parent would delete a stack object.
    QPushButton master(&area);
    area.show();
    QSignalSpy starting(menu, &TMultiView::startShowing);

    // No master button is set yet, so this call has no effect.
    menu->showMaster();
    EXPECT_FALSE(menu->isShowed());

    menu->setMasterButton(&master);
    master.click();
    EXPECT_TRUE(menu->isShowed());
    EXPECT_EQ(starting.count(), 1);

    // A tap on the dimmed area outside the drawer closes the menu.
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(500, 200));
    EXPECT_FALSE(menu->isShowed());
    // The menu counts as closed at once but stays visible until its slide has ended. The spy can
    // therefore start after the click and still catch the signal.
    QSignalSpy hidden(menu, &TMultiView::hidden);
    EXPECT_TRUE(hidden.wait(2000));
    EXPECT_FALSE(menu->isVisible());

    // Taking the master button away also disconnects it.
    menu->setMasterButton(nullptr);
    master.click();
    EXPECT_FALSE(menu->isShowed());
    EXPECT_EQ(starting.count(), 1);
}

TEST(ListBox, SelectsAtMostOneEntryAndClears)
{
    TListBox list;
    list.addItem("one", "Eins");
    list.addItem("two", "Zwei");
    // -1 means that no entry is selected; adding entries does not select one.
    EXPECT_EQ(list.itemIndex(), -1);
    list.item(1)->click();
    EXPECT_EQ(list.itemIndex(), 1);
    list.item(0)->click();
    EXPECT_EQ(list.itemIndex(), 0);
    EXPECT_FALSE(list.item(1)->isChecked());
    list.clearSelection();
    EXPECT_EQ(list.itemIndex(), -1);
    EXPECT_FALSE(list.item(0)->isChecked());
    list.setItemIndex(1);
    EXPECT_EQ(list.itemIndex(), 1);
    // The first argument of addItem becomes the entry's object name.
    EXPECT_EQ(list.item(1)->objectName(), "two");
}

TEST(Switch, TogglesOnClickAndMovesItsKnob)
{
    TSwitch sw;
    // The switch is never shown, so nothing else gives it a size; mouseClick without a position
    // aims at the widget's centre.
    sw.resize(sw.sizeHint());
    EXPECT_FALSE(sw.isChecked());
    QTest::mouseClick(&sw, Qt::LeftButton);
    EXPECT_TRUE(sw.isChecked());
    EXPECT_EQ(sw.knobPosition(), 1.0) << "a hidden switch shows its state at once";
    sw.setChecked(false);
    EXPECT_EQ(sw.knobPosition(), 0.0);
}

TEST(ArcGauge, ArcStaysWithinTheScale)
{
    TArcGauge gauge;
    gauge.setValue(40);
    // No range was set, so this also fixes the default one: 40 in 0 to 100 gives 0.4.
    EXPECT_DOUBLE_EQ(gauge.fraction(), 0.4);
    gauge.setValue(130); // a download larger than announced
    // The value is kept as given; only the fraction drawn is limited to 0 to 1.
    EXPECT_DOUBLE_EQ(gauge.value(), 130);
    EXPECT_DOUBLE_EQ(gauge.fraction(), 1.0);
    gauge.setValue(-5);
    EXPECT_DOUBLE_EQ(gauge.fraction(), 0.0);
    // An empty range has a width of 0, which the fraction must not divide by.
    gauge.setRange(10, 10);
    EXPECT_DOUBLE_EQ(gauge.fraction(), 0.0);
}

TEST(AniIndicator, TurnsOnlyWhileShown)
{
    QWidget host;
    auto* indicator = new TAniIndicator(&host);
    // An explicit hide keeps the child hidden when its host is shown; otherwise Qt would show both
    // together.
    indicator->hide();
    host.show();
    EXPECT_FALSE(indicator->isRunning());
    indicator->show();
    EXPECT_TRUE(indicator->isRunning());
    indicator->hide();
    EXPECT_FALSE(indicator->isRunning());
    indicator->show();
    host.hide();
    EXPECT_FALSE(indicator->isRunning()) << "hiding the window stops it too";
}

// The frame comes in and stays whatever slide it interrupts: a slide out stopped half way by the
// next slide in must not hide the frame at that slide's end.
TEST(OverlaySlide, AFrameStaysInAfterItsSlideInEndsWhateverWentBefore)
{
    const struct
    {
        const char* Before;
        bool OutFirst;
        // Time given to the slide out before the next slide in: twice the duration lets it finish,
        // half interrupts it.
        int OutMs;
    } cases[] = {
        {"nothing", false, 0},
        {"a whole slide out", true, TOverlaySlide::DurationMs * 2},
        {"a slide out stopped half way", true, TOverlaySlide::DurationMs / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Before);
        QWidget parent;
        parent.resize(400, 300);
        parent.show();
        auto* frame = new QWidget(&parent);
        auto* slide = new TOverlaySlide(frame);
        if (c.OutFirst) {
            slide->In();
            QTest::qWait(TOverlaySlide::DurationMs * 2);
            slide->Out();
            QTest::qWait(c.OutMs);
        }
        slide->In();
        // Longer than one slide, so a late end of the interrupted slide out would also have hidden
        // the frame by now.
        QTest::qWait(TOverlaySlide::DurationMs * 3);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->geometry(), parent.rect());
    }
}

TEST(SvgIcon, DrawsThePictureInItsProportionsGreyedWhenDisabled)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("wide.svg");
    QFile svg(file);
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
              R"(<rect width="40" height="20" fill="#ff0000"/></svg>)");
    // Closing writes the buffered text to disk before the icon reads the file.
    svg.close();

    const QIcon icon = SvgIcon(file);
    EXPECT_FALSE(icon.isNull());
    // 40 x 20 fitted into 32 x 32 is scaled by 0.8 and gives 32 x 16.
    EXPECT_EQ(icon.actualSize(QSize(32, 32)), QSize(32, 16));
    const QImage normal = icon.pixmap(QSize(32, 32)).toImage();
    ASSERT_EQ(normal.size(), QSize(32, 16));
    EXPECT_EQ(normal.pixelColor(16, 8), QColor(0xff, 0, 0));
    const QColor disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage().pixelColor(16, 8);
    EXPECT_NE(disabled, QColor(0xff, 0, 0));

    // Painted into a square, the picture stands in its middle.
    QImage square(32, 32, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    {
        QPainter painter(&square);
        icon.paint(&painter, square.rect());
    }
    // The 16 rows of the picture, centred in 32, cover rows 8 to 23: row 4 stays transparent, row
    // 16 is red.
    EXPECT_EQ(square.pixelColor(16, 4).alpha(), 0);
    EXPECT_EQ(square.pixelColor(16, 16), QColor(0xff, 0, 0));

    EXPECT_TRUE(SvgIcon(dir.filePath("missing.svg")).isNull());
}

// Tiles and the background keep their pictures only while shown: hidden,
// resized and shown again, they show what a new one of that size shows.
TEST(Pictures, AreDrawnAgainAfterTheyWereLetGo)
{
    // Registers the compiled-in resources explicitly; from a static library the linker may
    // otherwise drop them.
    Q_INIT_RESOURCE(app);
    const auto attachBackground = [](QWidget& AWidget) { TBackgroundPicture::Attach(&AWidget); };
    const auto makeTile = [](QWidget& AWidget) {
        auto* tile = new TTileButton(&AWidget);
        tile->setText(QStringLiteral("Ticket"));
        tile->setIcon(SvgIcon(QStringLiteral(":/zelvo/tile-ticket.svg")));
        auto* layout = new QVBoxLayout(&AWidget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tile);
    };
    const std::pair<const char*, std::function<void(QWidget&)>> cases[] = {
        {"background", attachBackground},
        {"tile", makeTile},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        QWidget shown;
        make(shown);
        shown.resize(300, 240);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        const QImage first = shown.grab().toImage();
        // Compares a corner with the centre. Without this, two blank grabs would pass the
        // comparisons below.
        EXPECT_NE(first.pixel(5, 5), first.pixel(150, 120)) << "a picture, not a plain ground";

        shown.hide();
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        EXPECT_EQ(shown.grab().toImage(), first);

        shown.hide();
        // Resized while hidden, so the picture for the new size has to be made on the next show.
        shown.resize(420, 360);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        QWidget fresh;
        make(fresh);
        fresh.resize(420, 360);
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        EXPECT_EQ(shown.grab().toImage(), fresh.grab().toImage());
    }
}

// The program's style reads the tool bar's extension arrows itself; they are Qt's own pictures.
TEST(AppStyle, ExtensionArrowsAreFusionsOwn)
{
    TAppStyle style;
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    const std::pair<QStyle::StandardPixmap, const QStyleOption*> cases[] = {
        {QStyle::SP_ToolBarHorizontalExtensionButton, nullptr},
        {QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft},
        {QStyle::SP_ToolBarVerticalExtensionButton, nullptr},
    };
    // Starts as a null image, so the first arrow differs from it.
    QImage previous;
    for (const auto& [icon, option] : cases) {
        // Prints only the enum's number, which is the same for both horizontal cases.
        SCOPED_TRACE(int(icon));
        const QIcon own = style.standardIcon(icon, option);
        const QIcon qts = fusion->standardIcon(icon, option);
        // Two empty icons would compare equal below, so stop here.
        ASSERT_FALSE(own.isNull());
        EXPECT_EQ(own.availableSizes(), qts.availableSizes());
        // Both sides are converted to one format, so only the pixels count, not how each style
        // stores them.
        for (const int side : {8, 16, 32})
            EXPECT_EQ(own.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32),
                      qts.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32))
                << side;
        EXPECT_NE(own.pixmap(16, 16).toImage(), previous) << "each arrow its own picture";
        previous = own.pixmap(16, 16).toImage();
    }
}
