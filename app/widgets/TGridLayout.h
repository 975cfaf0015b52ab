#pragma once

#include <QWidget>

class QLayout;

namespace zelvo {

// A panel that places its controls in equal cells of ItemWidth x ItemHeight,
// left to right and then top to bottom, as many per row as fit; the block of
// cells is centred with CellGap between neighbouring cells. Each control is
// given exactly its cell, whatever its own size hint or size policy, so tiles
// and buttons fill the panel. Hidden controls take no cell. The owner decides
// the cell size (the main window derives it from the window's shape).
class TGridLayout : public QWidget
{
    Q_OBJECT
public:
    explicit TGridLayout(QWidget* AParent = nullptr);

    void addControl(QWidget* AControl);

    int itemWidth() const { return FItemWidth; }
    int itemHeight() const { return FItemHeight; }
    // Sets the cell size and lays the controls out at once, also on a page
    // that is not shown.
    void setItemSize(int AWidth, int AHeight);
    // Free space between two neighbouring cells.
    static constexpr int CellGap = 8;

    int columnCount() const;

private:
    QLayout* FLayout;
    int FItemWidth = 100;
    int FItemHeight = 100;
};

} // namespace zelvo
