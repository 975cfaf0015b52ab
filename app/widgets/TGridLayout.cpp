/*
 * Arranges controls in a centred grid of equal cells. TGridLayout holds the cell size, and its
 * private CellLayout reads that size back through FOwner whenever Qt sets its geometry. ColumnsIn
 * serves both the arrangement and columnCount(), so the two agree on how many cells fit a given
 * width.
 */
#include "TGridLayout.h"

#include <QLayout>

namespace zelvo {

namespace {

// How many cells of ACellWidth, CellGap apart, fit into AWidth; at least one.
int ColumnsIn(int AWidth, int ACellWidth)
{
    const int g = TGridLayout::CellGap;
    // The last cell in a row needs no gap after it, so one gap is added to the width: 320 with
    // cells of 100 gives 328 / 108 = 3 columns.
    return qMax(1, (AWidth + g) / (qMax(1, ACellWidth) + g));
}

class CellLayout : public QLayout
{
public:
    CellLayout(TGridLayout* AOwner) : QLayout(AOwner), FOwner(AOwner) { setContentsMargins(0, 0, 0, 0); }
    ~CellLayout() override
    {
        // A layout owns its items but not the widgets in them; those belong to the panel.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* AItem) override { FItems.append(AItem); }
    int count() const override { return int(FItems.size()); }
    // value() yields a null pointer past the end, which is how Qt's walk over a layout's items
    // finds its end.
    QLayoutItem* itemAt(int AIndex) const override { return FItems.value(AIndex); }
    QLayoutItem* takeAt(int AIndex) override
    {
        return AIndex >= 0 && AIndex < FItems.size() ? FItems.takeAt(AIndex) : nullptr;
    }
    QSize sizeHint() const override { return {FOwner->itemWidth(), FOwner->itemHeight()}; }
    // Lets the panel shrink below the size of one cell.
    QSize minimumSize() const override { return {0, 0}; }

    void setGeometry(const QRect& ARect) override
    {
        QLayout::setGeometry(ARect);
        const int cw = qMax(1, FOwner->itemWidth());
        const int ch = qMax(1, FOwner->itemHeight());
        const int cols = ColumnsIn(ARect.width(), cw);
        int shown = 0;
        for (QLayoutItem* item : std::as_const(FItems))
            shown += item->isEmpty() ? 0 : 1;
        // With fewer controls than columns only the used columns count, so a short single row is
        // centred too.
        const int usedCols = qMin(cols, qMax(1, shown));
        // Rounds up: 7 controls in 3 columns give (7 + 2) / 3 = 3 rows.
        const int rows = (shown + cols - 1) / cols;
        const int g = TGridLayout::CellGap;
        // The block is usedCols * (cw + g) - g wide: 3 cells of 100 take 316, so a width of 320
        // leaves 2 on the left. A block larger than the area starts at its edge instead of at a
        // negative offset.
        const int left = ARect.left() + qMax(0, (ARect.width() - usedCols * (cw + g) + g) / 2);
        const int top = ARect.top() + qMax(0, (ARect.height() - rows * (ch + g) + g) / 2);
        int n = 0;
        for (QLayoutItem* item : std::as_const(FItems)) {
            if (item->isEmpty())
                continue;
            const QRect cell(left + (n % cols) * (cw + g), top + (n / cols) * (ch + g), cw, ch);
            // The widget itself, not its layout item: an item would hold a
            // tool button or push button to its size hint.
            if (QWidget* w = item->widget())
                w->setGeometry(cell);
            else
                item->setGeometry(cell);
            ++n;
        }
    }

private:
    TGridLayout* FOwner;
    QList<QLayoutItem*> FItems;
};

} // namespace

TGridLayout::TGridLayout(QWidget* AParent) : QWidget(AParent), FLayout(new CellLayout(this)) {}

void TGridLayout::addControl(QWidget* AControl)
{
    FLayout->addWidget(AControl);
}

void TGridLayout::setItemSize(int AWidth, int AHeight)
{
    FItemWidth = AWidth;
    FItemHeight = AHeight;
    // activate() does nothing on a layout that is still marked up to date, so it has to be
    // invalidated first.
    FLayout->invalidate();
    FLayout->activate();
}

int TGridLayout::columnCount() const
{
    return ColumnsIn(width(), FItemWidth);
}

} // namespace zelvo
