/*
 * Keeps a column of checkable buttons of which one at most is chosen through setItemIndex. addItem
 * appends each button to FItems and the layout alike, so an index is the order of adding, and
 * itemIndex reads the choice back from the checked states. The list also filters its entries' key
 * presses to move the focus, which leaves the choice as it was.
 */
#include "TListBox.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelvo {

TListBox::TListBox(QWidget* AParent) : QWidget(AParent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
}

QPushButton* TListBox::addItem(const QString& AName, const QString& AText)
{
    auto* entry = new TListBoxItem(AText, this);
    entry->setObjectName(AName);
    entry->setCheckable(true);
    entry->setFlat(true);
    entry->setProperty("role", "listitem");
    // Style sheets set minimum sizes when they polish a button; polishing
    // first keeps the entry's height the list's own.
    entry->ensurePolished();
    entry->setFixedHeight(FItemHeight);
    // A chosen entry stays chosen, and it alone.
    connect(entry, &QPushButton::clicked, this, [this, entry] { setItemIndex(int(FItems.indexOf(entry))); });
    FItems.append(entry);
    entry->installEventFilter(this);
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // The stretch stays last and holds the entries at the top: with two entries count() is 3, so
    // the third goes in at 2.
    layout->insertWidget(layout->count() - 1, entry);
    return entry;
}

QList<QPushButton*> TListBox::choosable() const
{
    QList<QPushButton*> entries;
    for (QPushButton* b : FItems)
        if (b->isVisibleTo(this) && b->isEnabled())
            entries.append(b);
    return entries;
}

bool TListBox::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() != QEvent::KeyPress)
        return QWidget::eventFilter(AWatched, AEvent);
    const auto* press = static_cast<QKeyEvent*>(AEvent);
    int key = press->key();
    // Tab and Shift+Tab act as Down and Up, so they cycle through the entries instead of leaving
    // the list.
    if (key == Qt::Key_Tab)
        key = press->modifiers() & Qt::ShiftModifier ? Qt::Key_Up : Qt::Key_Down;
    else if (key == Qt::Key_Backtab)
        key = Qt::Key_Up;
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Home && key != Qt::Key_End)
        return QWidget::eventFilter(AWatched, AEvent);
    const QList<QPushButton*> entries = choosable();
    if (entries.isEmpty())
        return true;
    const qsizetype at = entries.indexOf(qobject_cast<QPushButton*>(AWatched));
    const qsizetype n = entries.size();
    // Home keeps this 0. With three entries, Down from 2 gives 3 % 3 = 0 and Up from 0 gives 2 % 3
    // = 2; adding n keeps the remainder from going negative.
    qsizetype to = 0;
    if (key == Qt::Key_End)
        to = n - 1;
    else if (key == Qt::Key_Down)
        to = at < 0 ? 0 : (at + 1) % n;
    else if (key == Qt::Key_Up)
        to = at < 0 ? n - 1 : (at + n - 1) % n;
    entries[to]->setFocus(Qt::OtherFocusReason);
    return true;
}

int TListBox::count() const
{
    return int(FItems.size());
}

QPushButton* TListBox::item(int AIndex) const
{
    return AIndex >= 0 && AIndex < FItems.size() ? FItems[AIndex] : nullptr;
}

void TListBox::setItemHeight(int AHeight)
{
    FItemHeight = AHeight;
    for (QPushButton* b : FItems)
        b->setFixedHeight(AHeight);
}

int TListBox::itemIndex() const
{
    for (int i = 0; i < count(); ++i)
        if (FItems[i]->isChecked())
            return i;
    return -1;
}

// An index outside the list, such as -1, clears the choice. setChecked doesn't emit clicked, so
// the handler from addItem isn't entered again.
void TListBox::setItemIndex(int AIndex)
{
    for (int i = 0; i < count(); ++i)
        FItems[i]->setChecked(i == AIndex);
}

} // namespace zelvo
