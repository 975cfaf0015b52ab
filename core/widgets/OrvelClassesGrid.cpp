// TStringTable shown in a QTableWidget: row 0 holds the column names and
// column 0 the row numbers, like the fixed row and column of a grid. It lives
// beside the controls, so that the tables themselves need no Qt Widgets.

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelUtils.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>
#include <vector>

namespace zelvo {

namespace {

// Width up to which a column keeps the width of its content.
constexpr int MaxColumnWidth = 1000;

// The flags replace the default ones, so these cells can be neither selected nor edited.
QTableWidgetItem* FixedItem(const QString& AText)
{
    auto* item = new QTableWidgetItem(AText);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

bool IsUidColumn(const QString& AName)
{
    // Takes the name "uid" itself and names with "_uid" anywhere in them, such as "order_uid" or
    // "x_uid_old", in either case.
    return SameText(AName, QStringLiteral("uid")) ||
           AName.contains(QLatin1String("_uid"), Qt::CaseInsensitive);
}

// Sorts the data rows (not the name row) by one column's text.
void SortDataRows(QTableWidget* AGrid, int ACol, Qt::SortOrder AOrder)
{
    // takeItem hands the items over without deleting them. All data rows are taken out before the
    // first is put back, because setItem deletes an item it finds in the cell. Column 0 travels
    // along, so a row keeps its number after sorting.
    std::vector<std::vector<QTableWidgetItem*>> rows;
    for (int r = 1; r < AGrid->rowCount(); ++r) {
        std::vector<QTableWidgetItem*> row;
        row.reserve(size_t(AGrid->columnCount()));
        for (int c = 0; c < AGrid->columnCount(); ++c)
            row.push_back(AGrid->takeItem(r, c));
        rows.push_back(std::move(row));
    }
    auto text = [ACol](const std::vector<QTableWidgetItem*>& ARow) {
        return ARow[ACol] ? ARow[ACol]->text() : QString();
    };
    // The stable sort leaves rows with equal text in their earlier order, and a cell without an
    // item counts as empty text.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        const int c = QString::localeAwareCompare(text(a), text(b));
        return AOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < AGrid->columnCount(); ++c)
            AGrid->setItem(r + 1, c, rows[r][c]);
}

} // namespace

// Rebuilds the grid from the table, one row and one column further in: cell (0, 0) of the table
// lands at (1, 1). Sizes are measured once all texts are in, and sorting comes last.
void TStringTable::ToTmsGrid(QTableWidget* AGrid) const
{
    ZASSERT(AGrid);
    // Qt's own sorting would move the name row; data rows are sorted below instead.
    const bool sorted = AGrid->isSortingEnabled();
    AGrid->setSortingEnabled(false);
    AGrid->setUpdatesEnabled(false);
    AGrid->clear();
    AGrid->horizontalHeader()->hide();
    AGrid->verticalHeader()->hide();
    const int cols = ColCount();
    AGrid->setColumnCount(cols + 1);
    AGrid->setRowCount(Count() + 1);

    for (int c = 0; c < cols; ++c) {
        // There can be more columns than names in AColumns; the surplus ones get an empty heading.
        const QString name = c < AColumns->Count() ? ColName(c) : QString();
        AGrid->setItem(0, c + 1, FixedItem(name));
        const bool uid = IsUidColumn(name);
        for (int r = 0; r < Count(); ++r) {
            QString text = GetCell(r, c);
            // Text in a uid column that is not a uid is shown as it stands.
            if (uid && IsUid(text))
                text = StringToUidString(text);
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignTop | Qt::AlignLeft);
            AGrid->setItem(r + 1, c + 1, item);
        }
    }
    for (int r = 0; r < Count(); ++r)
        AGrid->setItem(r + 1, 0, FixedItem(QString::number(r + 1)));

    AGrid->resizeColumnsToContents();
    AGrid->resizeRowsToContents();
    const int lineHeight = AGrid->verticalHeader()->defaultSectionSize() - 3;
    for (int c = 1; c <= cols; ++c) {
        const int width = AGrid->columnWidth(c);
        if (width <= MaxColumnWidth)
            continue;
        AGrid->setWordWrap(true);
        // Starting at 1 keeps the division below from meeting zero. The name row counts too, as
        // its text may be the longest.
        qsizetype longest = 1;
        for (int r = 0; r <= Count(); ++r)
            if (const QTableWidgetItem* item = AGrid->item(r, c))
                longest = qMax(longest, item->text().size());
        AGrid->setColumnWidth(c, MaxColumnWidth);
        for (int r = 1; r <= Count(); ++r) {
            const qsizetype n = AGrid->item(r, c)->text().size();
            if (n == 0)
                continue;
            // Estimates the lines from the average width of a character. A column 3000 wide whose
            // longest text has 300 characters gives 10 for each, so 150 characters need 1500 and
            // round from 1.5 to 2 lines.
            const int lines = qRound(n * (static_cast<double>(width) / longest) / MaxColumnWidth);
            // The larger height wins, so a row keeps the room that an earlier wide column gave it.
            AGrid->setRowHeight(r, qMax(AGrid->rowHeight(r), lineHeight * lines));
        }
    }

    const int sortColumn = AGrid->horizontalHeader()->sortIndicatorSection();
    if (sorted && sortColumn >= 0 && sortColumn < AGrid->columnCount())
        SortDataRows(AGrid, sortColumn, AGrid->horizontalHeader()->sortIndicatorOrder());
    AGrid->setUpdatesEnabled(true);
    AGrid->viewport()->update();
}

void TThreadStringTable::ToTmsGrid(QTableWidget* AGrid) const
{
    // The lock is held for the whole fill, so the row count and the cells read belong to the same
    // state of the table.
    TStringTable* table = LockList();
    try {
        table->ToTmsGrid(AGrid);
    } catch (...) {
        UnlockList();
        throw;
    }
    UnlockList();
}

} // namespace zelvo
