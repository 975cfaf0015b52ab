#pragma once

#include <QList>
#include <QPushButton>
#include <QWidget>

namespace zelvo {

// An entry of the list: a checkable button that screen readers read as a menu item.
class TListBoxItem : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

// A touch list of fixed-height entries, each one a button, with at most one
// selected entry. Entries are real widgets, so each keeps its own name and can
// be hidden on its own. No scroll bars: the owner sizes the list. (No button
// group: in one, Qt lets Tab reach only one entry.)
class TListBox : public QWidget
{
    Q_OBJECT
public:
    explicit TListBox(QWidget* AParent = nullptr);

    QPushButton* addItem(const QString& AName, const QString& AText);
    int count() const;
    QPushButton* item(int AIndex) const;

    int itemHeight() const { return FItemHeight; }
    void setItemHeight(int AHeight);

    // Index of the selected entry, -1 for none.
    int itemIndex() const;
    void setItemIndex(int AIndex);
    void clearSelection() { setItemIndex(-1); }

protected:
    // Up and Down (Tab and Shift+Tab too) move the focus from entry to entry, round the list,
    // past those that cannot be chosen; Home and End to the first and the last.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    // The entries that can be chosen now, in list order.
    QList<QPushButton*> choosable() const;

    QList<QPushButton*> FItems;
    int FItemHeight = 100;
};

} // namespace zelvo
