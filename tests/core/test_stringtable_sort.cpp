// Sorting, column totals and grouped totals of TStringTable.

#include "OrvelUtils.h"
#include "test_stringtable_support.h"

#include <algorithm>

using namespace zelvo;

namespace {

// The list is taken by value, so the caller's list keeps its order and can still be compared
// afterwards.
QStringList Reversed(QStringList AList)
{
    std::reverse(AList.begin(), AList.end());
    return AList;
}

TEST(StringTableSort, IntegerKeysCompareAsNumbersWithEmptyAsZero)
{
    // The column is found although "ID" and "id" differ in case. A leading blank is accepted, so "
    // 3" sorts as 3, while a trailing blank as in "7 " is a conversion error in the next test.
    auto table = MakeTable("id|name", {"10|ten", "|none", "9|nine", "-2|minus", "null|null", " 3|three"});
    table->SortByColumn("ID", true, true);
    const QStringList ascending = {"-2|minus", "|none", "null|null", " 3|three", "9|nine", "10|ten"};
    // Empty and "null" are both 0: their order between themselves is open.
    const QStringList sortedUp = table->ToStringList();
    EXPECT_EQ(sortedUp[0], ascending[0]);
    EXPECT_EQ(sortedUp.mid(3), ascending.mid(3));
    EXPECT_EQ(QSet<QString>(sortedUp.begin() + 1, sortedUp.begin() + 3),
              QSet<QString>({"|none", "null|null"}));

    // The two rows with key 0 must change places as well. A stable sort that just turned the
    // comparison round would keep them in their present order and fail here.
    table->SortByColumn(0, true, false);
    EXPECT_EQ(table->ToStringList(), Reversed(sortedUp)) << "descending is the exact reverse";
}

TEST(StringTableSort, IntegerKeyThatIsNoNumberLeavesTheOrder)
{
    // The bad keys are plain text, a decimal comma, a number beyond the 32-bit range and a
    // trailing blank. Each stands between 10 and 9, which would swap in a sort, so the unchanged
    // order shows that the error comes before rows are moved.
    for (const QString& bad : {QString("x"), QString("1,5"), QString("99999999999"), QString("7 ")}) {
        auto table = MakeTable("n", {"10", bad, "9"});
        table->SetHasChanged(false);
        EXPECT_THROW(table->SortByColumn(0, true, true), EConvertError) << bad.toStdString();
        EXPECT_EQ(table->ToStringList(), QStringList({"10", bad, "9"}));
        EXPECT_FALSE(table->HasChanged());
    }
}

TEST(StringTableSort, TextKeysFoldOnlyAsciiLettersAndCompareByCodeUnit)
{
    // By code unit after folding a-z: "B" (0x42) < "C" < "_" (0x5F) < "z" folded < "ä".
    auto table = MakeTable("k", {"ä", "_x", "c", "B", "zeta", "a"});
    // Folding goes to upper case: "zeta" starts with 0x5A and comes before "_" (0x5F). Folded to
    // lower case it would start with 0x7A, and "_x" would lead the whole list.
    table->SortByColumn(0, false, true);
    EXPECT_EQ(table->ToStringList(), QStringList({"a", "B", "c", "zeta", "_x", "ä"}));
    table->SortByColumn(0, false, false);
    EXPECT_EQ(table->ToStringList(), QStringList({"ä", "_x", "zeta", "c", "B", "a"}));
}

TEST(StringTableSort, TextSortKeepsWholeRowsTogether)
{
    auto table = MakeTable("a|b", {"x|3", "y|1", "z|2"});
    table->SortByColumn("b", false, true);
    EXPECT_EQ(table->ToStringList(), QStringList({"y|1", "z|2", "x|3"}));
}

TEST(StringTableSort, FewerThanTwoRowsReadNoKey)
{
    // Both calls would fail if a key were read: "x" is no number and -1 is no column. A single row
    // needs no comparison, so neither is looked at.
    auto table = MakeTable("n", {"x"});
    EXPECT_NO_THROW(table->SortByColumn(0, true, true));
    EXPECT_NO_THROW(table->SortByColumn(-1, false, true));
    EXPECT_FALSE(table->HasChanged());
    auto two = MakeTable("n", {"b", "a"});
    // With two rows the keys are needed, so the unknown column name raises an error, again before
    // the order changes.
    EXPECT_EQ(ErrorOf([&] { two->SortByColumn("missing", false, true); }), "ExtractWord invalid N");
    EXPECT_EQ(two->ToStringList(), QStringList({"b", "a"}));
}

TEST(StringTableSummary, SumsCellsInTheApplicationFormat)
{
    // Numbers use a decimal comma here, which is why "1.5" doesn't count. The "OK" and the
    // trailing blank in "ok " are there for the filter checks below.
    auto table =
        MakeTable("name|amount|state", {"a|1,5|ok", "b|2,25|OK", "c|1.5|ok", "d||ok", "e|x|ok", "f|10|ok "});
    EXPECT_FLOAT_EQ(table->Summary(1), 1.5f + 2.25f + 10.f) << "1.5 and x are skipped";
    EXPECT_FLOAT_EQ(table->Summary(1, 1), 2.25f + 10.f);
    // Row 6 is one past the last row, so nothing is added and no error is raised.
    EXPECT_FLOAT_EQ(table->Summary(1, 6), 0.f);
    EXPECT_FLOAT_EQ(table->Summary(1, -3), 1.5f + 2.25f + 10.f) << "negative rows are skipped";
    // A filter is a column index, an equals sign and the wanted text. Rows a, c, d and e match
    // "ok", but a alone has a usable amount.
    EXPECT_FLOAT_EQ(table->Summary(1, 0, "2=ok"), 1.5f) << "exact, case-sensitive, untrimmed match";
    // The wanted text ends at the second equals sign, so this looks for "OK" and finds row b.
    EXPECT_FLOAT_EQ(table->Summary(1, 0, "2=OK=ignored"), 2.25f);
    EXPECT_FLOAT_EQ(table->Summary(1, 0, "x=ok"), 0.f) << "a filter column that is no number skips every row";
}

TEST(StringTableSummary, RunningSumHasSinglePrecision)
{
    // A sum kept in double precision and converted at the end would give 16777218, which a float
    // can hold, so the test notices a change of the running type.
    auto table = MakeTable("v", {"16777216", "1", "1"});
    // As a 32-bit float 16777216 + 1 stays 16777216 after each addition.
    EXPECT_EQ(table->Summary(0), 16777216.f);
}

TEST(StringTableGroupSummary, SumsAndCountsPerGroupInOrderOfAppearance)
{
    // Groups ignore case and keep the spelling seen first, so "a|2" goes into "A". The row with an
    // empty group name produces no group. The first row of a group counts even with an empty
    // value, which is why B ends with a count of 2.
    auto table = MakeTable("group|value", {"A|1,5", "B|", "a|2", "C|1.50", "A|x", "|5", "B|3", "A|"});
    TStringTable result;
    result.Add("stale");
    EXPECT_EQ(table->GroupSummary(0, 1, result), -1);
    // "A": 1,5 + 2 (x is skipped, the empty value is not counted); "B": first
    // value empty, then 3; "C" seen once keeps its text unchanged.
    EXPECT_EQ(result.ToStringList(), QStringList({"A|3,5|2", "B|3|2", "C|1.50|1"}));
}

TEST(StringTableGroupSummary, StartRowAndFilter)
{
    auto table = MakeTable("g|v|f", {"A|1|y", "A|2|n", "B|4|y", "A|8|y"});
    TStringTable result;
    // From row 1 on, A has 2 + 8 = 10 and B has 4. With the filter below, the row with "n" drops
    // out and A has 1 + 8 = 9.
    table->GroupSummary(0, 1, 1, result);
    EXPECT_EQ(result.ToStringList(), QStringList({"A|10|2", "B|4|1"}));
    table->GroupSummary(0, 1, 0, "2=y", result);
    EXPECT_EQ(result.ToStringList(), QStringList({"A|9|2", "B|4|1"}));
    table->GroupSummary(0, 1, 4, result);
    EXPECT_EQ(result.Count(), 0) << "a start past the rows still clears the result";
}

TEST(StringTableGroupSummary, FilterErrorsEndTheOperationKeepingGroupsSoFar)
{
    auto table = MakeTable("g|v", {"A|1", "B|2"});
    TStringTable result;
    // Unlike Summary, which skips every row for such a filter, grouping raises the conversion
    // error. It comes up at the first row, so no group exists yet.
    EXPECT_THROW(table->GroupSummary(0, 1, 0, "z=1", result), EConvertError);
    EXPECT_EQ(result.Count(), 0);
    EXPECT_EQ(ErrorOf([&] { table->GroupSummary(-1, 1, result); }), "ExtractWord invalid N");
}

} // namespace
