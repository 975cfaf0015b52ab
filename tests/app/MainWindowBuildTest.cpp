// The window the program starts builds its home page first and the other
// pages once it has shown: afterwards it holds the same controls, under the
// same names, and the same look as a window built whole.

#include "PirkoMainU.h"
#include "TGridLayout.h"
#include "TMultiView.h"
#include "WaitFor.h"

#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace zelvo;

namespace {

QStringList ControlNames(const QWidget& AWindow)
{
    QStringList names;
    for (const QObject* child : AWindow.findChildren<QObject*>())
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
            names.append(child->objectName());
    names.sort();
    return names;
}

TEST(MainWindowBuild, HomeFirstGetsEveryControlOfAWholeWindowOnceShown)
{
    auto whole = std::make_unique<TfrmMain>();
    whole->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(whole.get()));
    const QStringList wholeNames = ControlNames(*whole);
    const QSize wholeCell(whole->GridLayout2->itemWidth(), whole->GridLayout2->itemHeight());
    const QString wholeSheet = whole->styleSheet();
    whole.reset();

    TfrmMain window(nullptr, TfrmMain::TBuild::HomeFirst);
    for (const char* name : {"tbMain", "tcMain", "Layout1", "Layout4", "btnMenu", "labVersion"})
        EXPECT_NE(window.findChild<QWidget*>(QLatin1String(name)), nullptr) << name << " is needed at once";
    for (const char* name : {"MultiView1", "ListBoxItem3", "edProxyHost"})
        EXPECT_EQ(window.findChild<QWidget*>(QLatin1String(name)), nullptr) << name << " waits";
    EXPECT_EQ(window.frxPreview, nullptr) << "the preview waits";
    EXPECT_LT(window.styleSheet().size(), wholeSheet.size()) << "the pages' rules wait";
    // The home page's tool bar shows before the menu exists; the menu button gets it later.
    window.SetState();
    EXPECT_TRUE(window.btnBack->isHidden());

    window.show();
    ASSERT_TRUE(test::WaitFor([&] { return window.frxPreview != nullptr; }));
    EXPECT_EQ(ControlNames(window), wholeNames);
    EXPECT_EQ(window.styleSheet(), wholeSheet);
    EXPECT_EQ(window.MultiView1->masterButton(), window.btnMenu);
    // The ticket grid gets its cells once its page exists.
    EXPECT_EQ(QSize(window.GridLayout2->itemWidth(), window.GridLayout2->itemHeight()), wholeCell);
}

} // namespace
