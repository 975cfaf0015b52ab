#include "TListBox.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelvo {

TListBox::TListBox(QWidget* AParent) : QWidget(AParent), FGroup(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch();
}

QPushButton* TListBox::addItem(const QString& AName, const QString& AText)
{
    auto* entry = new QPushButton(AText, this);
    entry->setObjectName(AName);
    entry->setAccessibleName(AName);
    entry->setCheckable(true);
    entry->setFlat(true);
    entry->setProperty("role", "listitem");
    // Style sheets set minimum sizes when they polish a button; polishing
    // first keeps the entry's height the list's own.
    entry->ensurePolished();
    entry->setFixedHeight(FItemHeight);
    FGroup->addButton(entry, count());
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(layout->count() - 1, entry);
    return entry;
}

int TListBox::count() const
{
    return int(FGroup->buttons().size());
}

QPushButton* TListBox::item(int AIndex) const
{
    return static_cast<QPushButton*>(FGroup->button(AIndex));
}

void TListBox::setItemHeight(int AHeight)
{
    FItemHeight = AHeight;
    for (QAbstractButton* b : FGroup->buttons())
        b->setFixedHeight(AHeight);
}

int TListBox::itemIndex() const
{
    return FGroup->checkedId();
}

void TListBox::setItemIndex(int AIndex)
{
    if (QAbstractButton* b = FGroup->button(AIndex)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group never lets the last checked entry go; lift the rule
    // for the moment of clearing.
    FGroup->setExclusive(false);
    for (QAbstractButton* b : FGroup->buttons())
        b->setChecked(false);
    FGroup->setExclusive(true);
}

} // namespace zelvo
