// Utilities that work on the control tree, and the log page's memo.

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelFMXControls.h"
#include "OrvelUtils.h"

#include <QEvent>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTextBlock>

namespace zelvo {

namespace {

// Keeps a control centred in a parent without a layout, as the parent resizes.
class TCenterKeeper : public QObject
{
public:
    // As a child of the control the keeper goes away with it, so FControl needs no null check. The
    // control must already have a parent here; AlignCenter returns earlier when there is none.
    explicit TCenterKeeper(QWidget* AControl) : QObject(AControl), FControl(AControl)
    {
        AControl->parentWidget()->installEventFilter(this);
        Center();
    }

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        // Asks for the present parent, so a resize of a former parent no longer moves the control.
        if (AEvent->type() == QEvent::Resize && AWatched == FControl->parentWidget())
            Center();
        return false;
    }

private:
    void Center()
    {
        const QWidget* parent = FControl->parentWidget();
        // A parent 800 wide and a control 200 wide give x = 300; a control wider than its parent
        // gets a negative position and sticks out on both sides.
        FControl->move((parent->width() - FControl->width()) / 2,
                       (parent->height() - FControl->height()) / 2);
    }

    QWidget* FControl;
};

// The layout below ALayout (itself included) that holds AControl directly.
QLayout* LayoutHolding(QLayout* ALayout, QWidget* AControl)
{
    // Items that hold a widget or a spacer return no layout, so the recursion ends here for them.
    if (!ALayout)
        return nullptr;
    // indexOf sees direct items only, and setAlignment likewise works only on the layout that
    // holds the control itself.
    if (ALayout->indexOf(AControl) >= 0)
        return ALayout;
    for (int i = 0; i < ALayout->count(); ++i) {
        if (QLayout* found = LayoutHolding(ALayout->itemAt(i)->layout(), AControl))
            return found;
    }
    return nullptr;
}

QList<QWidget*> ChildControls(const QWidget* AControl)
{
    QList<QWidget*> controls;
    for (QObject* child : AControl->children()) {
        // The children also include layouts and helper objects such as TCenterKeeper; this test is
        // what makes the static_cast valid.
        if (child->isWidgetType())
            controls.append(static_cast<QWidget*>(child));
    }
    return controls;
}

int MemoLineCount(const QPlainTextEdit* AMemo)
{
    // An empty document still has one block; counted as 1, it would make MergeLog leave out the
    // first log line.
    return AMemo->document()->isEmpty() ? 0 : AMemo->document()->blockCount();
}

} // namespace

void AlignCenter(QWidget* AControl)
{
    if (!AControl)
        return;
    if (AControl->isHidden())
        AControl->setVisible(true);
    QWidget* parent = AControl->parentWidget();
    if (!parent)
        return;
    if (QLayout* layout = LayoutHolding(parent->layout(), AControl)) {
        // The layout centres the control again on each resize, so it needs no keeper.
        layout->setAlignment(AControl, Qt::AlignCenter);
        return;
    }
    if (!AControl->findChild<TCenterKeeper*>(QString(), Qt::FindDirectChildrenOnly))
        new TCenterKeeper(AControl);
}

QObject* GetParentByClass(const QString& AClassName, const QObject* AObject)
{
    for (QObject* parent = AObject ? AObject->parent() : nullptr; parent; parent = parent->parent()) {
        if (ClassNameOf(parent).compare(AClassName, Qt::CaseInsensitive) == 0)
            return parent;
    }
    return nullptr;
}

TTabItem* GetParentTabItem(const QObject* AObject)
{
    // The walk compares names only; the cast turns an object of another class with that name into
    // null.
    return qobject_cast<TTabItem*>(GetParentByClass(QStringLiteral("TTabItem"), AObject));
}

bool IsParentTabActive(const QObject* AObject)
{
    ZASSERT(AObject);
    const TTabItem* page = GetParentTabItem(AObject);
    if (!page)
        return true;
    const auto* stack = qobject_cast<const QStackedWidget*>(page->parentWidget());
    // A page that does not sit directly in a QStackedWidget counts as selected, and its own hidden
    // flag alone decides.
    const bool selected = !stack || stack->currentWidget() == page;
    return selected && !page->isHidden();
}

bool IsDerivedFrom(const QMetaObject* AClass, const QString& AClassName)
{
    for (const QMetaObject* ancestor = AClass ? AClass->superClass() : nullptr; ancestor;
         ancestor = ancestor->superClass()) {
        if (ClassNameOf(ancestor).compare(AClassName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QWidget* FindFirstControlByClass(const QWidget* AControl, const QString& AName)
{
    if (!AControl)
        return nullptr;
    for (QWidget* child : ChildControls(AControl)) {
        // IsDerivedFrom leaves out the class itself, so both tests are needed: "TLabel" finds a
        // TLabel by the first and a TCaption by the second.
        if (ClassNameOf(child).compare(AName, Qt::CaseInsensitive) == 0 ||
            IsDerivedFrom(child->metaObject(), AName))
            return child;
    }
    return nullptr;
}

void GetControlsNestedByName(const QWidget* ARoot, const QString& AName, QList<QWidget*>& AControlList)
{
    if (!ARoot)
        return;
    for (QWidget* child : ChildControls(ARoot)) {
        if (LikeLeftText(child->objectName(), AName))
            AControlList.append(child);
        // Descends below a match too, so a matching control stands in the list before its matching
        // descendants.
        GetControlsNestedByName(child, AName, AControlList);
    }
}

QList<QWidget*> GetControlsNestedByName(const QWidget* ARoot, const QString& AName)
{
    QList<QWidget*> controls;
    GetControlsNestedByName(ARoot, AName, controls);
    return controls;
}

void HideTestControls(const QWidget* ARoot)
{
    for (QWidget* control : GetControlsNestedByName(ARoot, QStringLiteral("test")))
        control->setVisible(false);
}

// The memo's own line count marks how far it has got: with 120 lines there and 123 in stLog, the
// lines from 120 on are fetched. This works only while each log entry fills exactly one block.
void MergeLog(QPlainTextEdit* AMemo)
{
    if (!AMemo || !stLog || !IsParentTabActive(AMemo))
        return;
    const int memoLines = MemoLineCount(AMemo);
    if (memoLines == stLog->Count())
        return;
    const QStringList lines = LogLinesFrom(memoLines);
    if (lines.isEmpty())
        return;
    AMemo->setUpdatesEnabled(false);
    QTextCursor cursor(AMemo->document());
    cursor.movePosition(QTextCursor::End);
    // Groups the insertions into one edit, so the document is laid out once at the end and not
    // after each line.
    cursor.beginEditBlock();
    for (const QString& line : lines) {
        if (!AMemo->document()->isEmpty())
            cursor.insertBlock();
        // A log entry may hold line breaks; as line separators they stay one
        // block, so the memo keeps one line per log entry.
        QString text = line;
        // The pair goes first; replaced singly, its two characters would become two separators.
        text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        text.replace(QLatin1Char('\r'), QChar::LineSeparator);
        cursor.insertText(text);
    }
    cursor.endEditBlock();
    AMemo->setUpdatesEnabled(true);
    cursor.movePosition(QTextCursor::End);
    // Stopping at the end would leave the view at the tail of a long last entry.
    cursor.movePosition(QTextCursor::StartOfBlock);
    AMemo->setTextCursor(cursor);
    AMemo->ensureCursorVisible();
}

} // namespace zelvo
