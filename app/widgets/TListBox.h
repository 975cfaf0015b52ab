#pragma once

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QPushButton;

namespace zelvo {

// A touch list of fixed-height entries, each one a button, with at most one
// selected entry. Entries are real widgets, so each keeps its own name and can
// be hidden on its own. No scroll bars: the owner sizes the list.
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

private:
    QButtonGroup* FGroup;
    int FItemHeight = 100;
};

} // namespace zelvo
