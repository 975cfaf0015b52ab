/*
 * Checks the helpers that walk the tree of controls: hiding test controls, finding children and
 * parents by class name, telling whether a control's page is the active one, merging the log into
 * a memo or a list, and centring a control. Each test builds a small widget tree of its own and
 * compares the helper's result with it. The log is shared by the whole process, so the merge tests
 * compare with its present length instead of a fixed number of lines.
 */
#include "Exceptions.h"
#include "OrvelControls.h"
#include "OrvelFMXControls.h"
#include "ShellTestSupport.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace zelvo;

namespace {

// A label of our own derived from the program's label class, as the ticket
// buttons' price labels are.
class TPriceLabel : public TLabel
{
    Q_OBJECT

public:
    using TLabel::TLabel;
};

QWidget* NamedChild(QWidget* AParent, const QString& AName)
{
    auto* child = new QWidget(AParent);
    child->setObjectName(AName);
    return child;
}

TEST(HideTestControlsTest, HidesEveryControlWhoseNameAndTestAreOneThePrefixOfTheOther)
{
    struct Case
    {
        const char* Name;
        bool Hidden;
    };
    // A name is hidden if it begins with "test" or is itself a beginning of "test", in either case
    // of letters: "te" is hidden, while "tex" parts from "test" at its third letter and stays. The
    // empty name is a beginning of every word, yet it must stay visible.
    const Case cases[] = {
        {"testButton3", true}, {"TestLabel", true}, {"TEST", true}, {"tests", true},    {"te", true},
        {"t", true},           {"", false},         {"tex", false}, {"btnTest", false}, {"  ", false},
    };
    QWidget root;
    QWidget* inner = NamedChild(NamedChild(&root, QStringLiteral("loMain")), QStringLiteral("Layout27"));
    for (const Case& c : cases)
        NamedChild(inner, QString::fromLatin1(c.Name));
    // Matched controls are searched further: a test control inside one is hidden too.
    QWidget* testPanel = NamedChild(&root, QStringLiteral("testPanel"));
    QWidget* inPanel = NamedChild(testPanel, QStringLiteral("btnInside"));
    QWidget* testInPanel = NamedChild(testPanel, QStringLiteral("testInside"));

    HideTestControls(&root);

    // Direct children come back in the order they were created, so child i belongs to cases[i].
    const QList<QWidget*> children = inner->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), int(std::size(cases)));
    for (int i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i]->isHidden(), cases[i].Hidden) << "name '" << cases[i].Name << "'";
    EXPECT_TRUE(testPanel->isHidden());
    // isHidden() tells whether the control itself was hidden, not whether it can be seen. So
    // btnInside counts as not hidden although its hidden parent keeps it off the screen.
    EXPECT_FALSE(inPanel->isHidden());
    EXPECT_TRUE(testInPanel->isHidden());
    EXPECT_FALSE(root.findChild<QWidget*>(QStringLiteral("loMain"))->isHidden());
}

TEST(FindFirstControlByClassTest, FindsTheFirstDirectChildOfTheClassOrDerivedFromIt)
{
    QPushButton button;
    auto* holder = new QWidget(&button);
    new TLabel(holder); // a grandchild is not looked at
    auto* price = new TPriceLabel(&button);
    // Made after price, so it is the answer only once price is gone.
    auto* plain = new TLabel(&button);

    EXPECT_EQ(FindFirstControlByClass(&button, QStringLiteral("TLabel")), price);
    EXPECT_EQ(FindFirstControlByClass(&button, QStringLiteral("tlabel")), price);
    EXPECT_EQ(FindFirstControlByClass(&button, QStringLiteral("TPriceLabel")), price);
    EXPECT_EQ(FindFirstControlByClass(&button, QStringLiteral("QLabel")), price);
    EXPECT_EQ(FindFirstControlByClass(holder, QStringLiteral("TLabel")), holder->findChild<TLabel*>());
    EXPECT_EQ(FindFirstControlByClass(&button, QStringLiteral("TEdit")), nullptr);
    // Deleting a child also takes it out of its parent's list, which leaves the plain label as the
    // first match.
    delete price;
    EXPECT_EQ(FindFirstControlByClass(&button, QStringLiteral("TLabel")), plain);
}

TEST(FindFirstControlByClassTest, DerivationDoesNotCountTheClassItself)
{
    struct Case
    {
        const QMetaObject* Class;
        const char* Ancestor;
        bool Derived;
    };
    // The ancestor may be several steps up and its name in other letter case, but the class's own
    // name gives false. A search that should also accept the class itself has to compare that name
    // separately, as FindFirstControlByClass must for "TLabel".
    const Case cases[] = {
        {&TPriceLabel::staticMetaObject, "TLabel", true}, {&TLabel::staticMetaObject, "qframe", true},
        {&TLabel::staticMetaObject, "TLabel", false},     {&QLabel::staticMetaObject, "TLabel", false},
        {&TTabItem::staticMetaObject, "QWidget", true},   {&QObject::staticMetaObject, "QObject", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDerivedFrom(c.Class, QString::fromLatin1(c.Ancestor)), c.Derived)
            << c.Class->className() << " / " << c.Ancestor;
}

// The page control of the main window: pages on a stack, one of them current.
class PagesTest : public ::testing::Test
{
protected:
    // Declared first because Pages and OffPage take it as their parent while the members are
    // initialised. Home and LogPage have no parent until SetUp puts them on the stack, which then
    // owns them.
    QWidget Window;
    QStackedWidget* Pages = new QStackedWidget(&Window);
    TTabItem* Home = new TTabItem;
    TTabItem* LogPage = new TTabItem;
    QPlainTextEdit* Memo = new QPlainTextEdit(LogPage);
    QWidget* OffPage = new QWidget(&Window);

    void SetUp() override
    {
        Pages->addWidget(Home);
        Pages->addWidget(LogPage);
        Pages->setCurrentWidget(Home);
    }
};

TEST_F(PagesTest, ControlIsActiveOnNoPageOrOnTheSelectedVisiblePage)
{
    // Two levels below the page, so the search has to climb past a plain widget.
    auto* tile = new QWidget(new QWidget(Home));
    EXPECT_EQ(GetParentTabItem(tile), Home);
    EXPECT_EQ(GetParentTabItem(Memo), LogPage);
    EXPECT_EQ(GetParentByClass(QStringLiteral("qstackedwidget"), Memo), Pages);
    EXPECT_EQ(GetParentTabItem(OffPage), nullptr);

    EXPECT_TRUE(IsParentTabActive(tile));
    EXPECT_FALSE(IsParentTabActive(Memo));
    // A control with no page above it counts as active.
    EXPECT_TRUE(IsParentTabActive(OffPage));

    Pages->setCurrentWidget(LogPage);
    EXPECT_FALSE(IsParentTabActive(tile));
    EXPECT_TRUE(IsParentTabActive(Memo));
    // The page stays the current one of the stack but is hidden, so being current is not enough.
    // The window is never shown in these tests, so a check by isVisible() would also fail where
    // true is expected above.
    LogPage->setVisible(false);
    EXPECT_FALSE(IsParentTabActive(Memo));

    EXPECT_THROW(IsParentTabActive(nullptr), EAssertionFailed);
}

TEST_F(PagesTest, MemoMergeAppendsOnlyWhileItsPageIsActiveAndKeepsOneLinePerEntry)
{
    LogI(QStringLiteral("MergeLog first"));
    MergeLog(Memo);
    EXPECT_TRUE(Memo->document()->isEmpty()) << "the log page is not the active one";

    Pages->setCurrentWidget(LogPage);
    // The merge that was skipped is made up for here: the memo gets the whole log, one block per
    // entry.
    MergeLog(Memo);
    ASSERT_EQ(Memo->document()->blockCount(), stLog->Count());
    EXPECT_EQ(Memo->document()->lastBlock().text(), stLog->GetStrings(stLog->Count() - 1));

    // A line break inside an entry must not begin a new block, or the block count would run ahead
    // of the log and the next merge would miss entries. It becomes a line separator within the
    // block, and the second merge adds nothing.
    LogI(QStringLiteral("two\r\nlines"));
    MergeLog(Memo);
    MergeLog(Memo);
    ASSERT_EQ(Memo->document()->blockCount(), stLog->Count());
    EXPECT_TRUE(Memo->document()->lastBlock().text().endsWith(
        QStringLiteral("two") + QChar(QChar::LineSeparator) + QStringLiteral("lines")));
    EXPECT_EQ(Memo->textCursor().blockNumber(), Memo->document()->blockCount() - 1);
    EXPECT_EQ(Memo->textCursor().positionInBlock(), 0);
}

TEST(MergeLogTest, ListGetsTheLinesItDoesNotHoldYet)
{
    LogI(QStringLiteral("MergeLog list"));
    QStringList all;
    MergeLog(all);
    EXPECT_EQ(all, LogLines());

    // The merge goes by the number of lines, not their content: a list of two gets the log from
    // the third line on, and its altered second line is not written over.
    QStringList partial = all.mid(0, 2);
    partial[1] = QStringLiteral("kept as it is");
    MergeLog(partial);
    EXPECT_EQ(partial.size(), all.size());
    EXPECT_EQ(partial[1], QStringLiteral("kept as it is"));
    EXPECT_EQ(partial.last(), all.last());

    // A list longer than the log is neither cut nor added to.
    QStringList longer = all;
    longer.append(QStringLiteral("more than the log"));
    MergeLog(longer);
    EXPECT_EQ(longer.size(), all.size() + 1);
}

TEST(AlignCenterTest, ShowsTheControlAndKeepsItCentredInItsParent)
{
    QWidget parent;
    parent.resize(200, 100);
    // A hidden widget gets its resize event only when it is shown, so the parent must be visible
    // for the later resize to move the control at once.
    parent.show();
    auto* control = new QWidget(&parent);
    control->resize(20, 10);
    control->setVisible(false);

    AlignCenter(control);
    EXPECT_FALSE(control->isHidden());
    // (200 - 20) / 2 = 90 and (100 - 10) / 2 = 45; after the resize (400 - 20) / 2 = 190 and (300
    // - 10) / 2 = 145.
    EXPECT_EQ(control->pos(), QPoint(90, 45));
    parent.resize(400, 300);
    EXPECT_EQ(control->pos(), QPoint(190, 145));
}

TEST(AlignCenterTest, CentresAControlInTheLayoutThatHoldsIt)
{
    QWidget parent;
    auto* outer = new QVBoxLayout(&parent);
    auto* row = new QHBoxLayout;
    outer->addLayout(row);
    auto* button = new QPushButton(QStringLiteral("Ok"), &parent);
    row->addWidget(button);

    // The button lies in the nested row, not directly in the parent's own layout, so the alignment
    // has to be set on the row's item.
    AlignCenter(button);
    EXPECT_EQ(row->itemAt(row->indexOf(button))->alignment(), Qt::AlignCenter);
}

} // namespace

#include "ShellControlTreeTest.moc"
