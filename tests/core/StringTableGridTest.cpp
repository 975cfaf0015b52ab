// The grid form of TStringTable, which lives beside the controls.

#include "test_stringtable_support.h"

#include <QHeaderView>
#include <QTableWidget>

using namespace zelvo;

namespace {

// Table cell (r, c) lands in grid cell (r + 1, c + 1): three names and two rows give four columns
// and three rows.
TEST(StringTableGrid, FixedRowHoldsNamesFixedColumnRowNumbers)
{
    auto table = MakeTable("Name|Ticket_UID|uid", {"a|{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}|ABC",
                                                   "b||0A1B2C3D4E5F60718293A4B5C6D7E8F9"});
    QTableWidget grid;
    table->ToTmsGrid(&grid);
    ASSERT_EQ(grid.columnCount(), 4);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.item(0, 1)->text(), "Name");
    EXPECT_EQ(grid.item(0, 3)->text(), "uid");
    EXPECT_EQ(grid.item(1, 0)->text(), "1");
    EXPECT_EQ(grid.item(2, 0)->text(), "2");
    EXPECT_EQ(grid.item(1, 1)->text(), "a");
    EXPECT_EQ(grid.item(1, 2)->text(), "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}") << "uids in lower case";
    // This cell and the one below it share the column uid, yet only the 32 hex digits are lowered,
    // so the column's name alone does not decide.
    EXPECT_EQ(grid.item(1, 3)->text(), "ABC") << "not a uid: unchanged";
    EXPECT_EQ(grid.item(2, 3)->text(), "0a1b2c3d4e5f60718293a4b5c6d7e8f9");
    EXPECT_FALSE(grid.item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.item(1, 1)->textAlignment() & Qt::AlignTop);
}

// Without names the widest row sets the width: "x|y" has two cells, plus the number column makes
// three. The ten rows set beforehand must shrink to three.
TEST(StringTableGrid, WithoutColumnNamesRowZeroStaysEmpty)
{
    auto table = MakeTable("", {"x|y", "z"});
    QTableWidget grid;
    grid.setRowCount(10);
    table->ToTmsGrid(&grid);
    ASSERT_EQ(grid.columnCount(), 3);
    ASSERT_EQ(grid.rowCount(), 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(!grid.item(0, c) || grid.item(0, c)->text().isEmpty()) << c;
    EXPECT_EQ(grid.item(1, 2)->text(), "y");
    EXPECT_EQ(grid.item(2, 1)->text(), "z");
    // The short row "z" still gets an item in its missing second cell, with empty text.
    EXPECT_EQ(grid.item(2, 2)->text(), "");
}

// The 800 letters need more than the 1000 pixel limit, so they wrap and make row 1 taller than row
// 2.
TEST(StringTableGrid, VeryWideColumnsAreCappedAndWrapped)
{
    auto table = MakeTable("text|n", {QString(800, 'w') + "|1", "short|2"});
    QTableWidget grid;
    table->ToTmsGrid(&grid);
    EXPECT_EQ(grid.columnWidth(1), 1000);
    EXPECT_TRUE(grid.wordWrap());
    EXPECT_GT(grid.rowHeight(1), grid.rowHeight(2));
}

TEST(StringTableGrid, SortedGridIsSortedAgainBelowTheNameRow)
{
    auto table = MakeTable("k", {"b", "c", "a"});
    QTableWidget grid;
    grid.setColumnCount(2);
    grid.setSortingEnabled(true);
    grid.horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    table->ToTmsGrid(&grid);
    EXPECT_EQ(grid.item(0, 1)->text(), "k");
    EXPECT_EQ(grid.item(1, 1)->text(), "c");
    EXPECT_EQ(grid.item(2, 1)->text(), "b");
    EXPECT_EQ(grid.item(3, 1)->text(), "a");
    // The rows b, c, a are numbered 1, 2, 3 before sorting, so a keeps its 3.
    EXPECT_EQ(grid.item(3, 0)->text(), "3") << "row numbers move with their rows";
}

} // namespace
