// Rows, columns, cells, lookups and copying of TStringTable.

#include "OrvelUtils.h"
#include "test_stringtable_support.h"

#include <QPointer>
#include <functional>

using namespace zelvo;

namespace {

// Expected is the text of the cell at Col when Row is the only row of the table.
struct CellCase
{
    const char* Row;
    int Col;
    const char* Expected;
};

// A column past the end reads as empty, and so does -2. Blanks belong to the cell: "a b | c" gives
// "a b " for column 0.
TEST(StringTableCells, ReadsPiecesBetweenBars)
{
    const CellCase cases[] = {
        {"a||c", 0, "a"}, {"a||c", 1, ""}, {"a||c", 2, "c"}, {"a|b|", 2, ""}, {"a|b|c", 7, ""},
        {"", 0, ""},      {"|x", 0, ""},   {"|x", 1, "x"},   {"a|b", -2, ""}, {"a b | c", 0, "a b "},
    };
    for (const CellCase& c : cases) {
        TStringTable table;
        table.Add(QString::fromUtf8(c.Row));
        EXPECT_EQ(table.GetCell(0, c.Col), QString::fromUtf8(c.Expected)) << c.Row << " col " << c.Col;
    }
}

// An unknown name is looked up as column -1, which is why both calls fail with the same text. Of
// the negative columns tried here only -1 raises, so a misspelt name does not pass for an empty
// cell. A bad row has its own list error, and names match without regard to case.
TEST(StringTableCells, ColumnMinusOneAndUnknownNamesFail)
{
    auto table = MakeTable("a|b", {"1|2"});
    EXPECT_EQ(ErrorOf([&] { table->GetCell(0, -1); }), "ExtractWord invalid N");
    EXPECT_EQ(ErrorOf([&] { table->GetCellByName(0, "nope"); }), "ExtractWord invalid N");
    EXPECT_EQ(ErrorOf([&] { table->GetCell(1, 0); }), "List index out of bounds (1)");
    EXPECT_THROW(table->GetCell(-1, 0), EListError);
    EXPECT_EQ(table->GetCellByName(0, "B"), "2");
}

TEST(StringTableCells, ColumnCountRules)
{
    // Without names the count comes from row 0: "a|b||" has three bars and so four columns, and an
    // empty row still counts as one. A table with neither names nor rows has none.
    TStringTable table;
    EXPECT_EQ(table.ColCount(), 0);
    table.Add("a|b||");
    EXPECT_EQ(table.ColCount(), 4) << "bars of row 0 plus one";
    table.SetStrings(0, "");
    EXPECT_EQ(table.ColCount(), 1);
    table.DefineColumns("x|y");
    EXPECT_EQ(table.ColCount(), 2) << "names win over row 0";
    table.Clear();
    EXPECT_EQ(table.ColCount(), 2) << "clearing rows keeps the names";
}

// Expected is the whole row after "X" was written to column Col.
struct SetCellCase
{
    const char* Row;
    int Col;
    const char* Expected;
};

TEST(StringTableCells, SetCellReplacesOneCellAndKeepsEveryDelimiter)
{
    const SetCellCase cases[] = {
        {"a|b|", 1, "a|X|"},
        {"||", 1, "|X|"},
        {"||", 2, "||X"},
        {"||", 0, "X||"},
        {"a|b|", 2, "a|b|X"},
        {"a|b|c", 0, "X|b|c"},
        {"a|b|c", 2, "a|b|X"},
        // A short row grows by empty cells up to the written one.
        {"a", 2, "a||X"},
        {"", 1, "|X"},
    };
    for (const SetCellCase& c : cases) {
        // Three named columns permit writing to columns 0 to 2, however short the row is. For "a"
        // and column 2 the row is filled up to "a||X".
        auto table = MakeTable("c0|c1|c2", {QString::fromUtf8(c.Row)});
        table->SetCell(0, c.Col, "X");
        EXPECT_EQ(table->GetStrings(0), QString::fromUtf8(c.Expected)) << c.Row << " col " << c.Col;
        EXPECT_TRUE(table->HasChanged());
    }
}

// The column is checked before the row is changed, so a refused write leaves both the text and the
// change flag alone. An unknown name arrives as -1 and is reported that way.
TEST(StringTableCells, SetCellOutsideTheColumnsFailsAndLeavesTheRow)
{
    auto table = MakeTable("a|b|c", {"1|2|3"});
    EXPECT_EQ(ErrorOf([&] { table->SetCell(0, 3, "X"); }), "Invalid column (3).");
    EXPECT_EQ(ErrorOf([&] { table->SetCell(0, -1, "X"); }), "Invalid column (-1).");
    EXPECT_EQ(ErrorOf([&] { table->SetCellByName(0, "zz", "X"); }), "Invalid column (-1).");
    EXPECT_EQ(table->GetStrings(0), "1|2|3");
    EXPECT_FALSE(table->HasChanged());

    // This table has no row 0 either, yet the error names the column: the column check comes
    // before the row check.
    TStringTable empty;
    EXPECT_EQ(ErrorOf([&] { empty.SetCell(0, 0, "X"); }), "Invalid column (0).") << "no columns at all";
}

TEST(StringTableCells, QuotedModeParsesAndRebuildsQuotedCells)
{
    TStringTable table;
    table.Add(R"(a;"b;c";d)");
    EXPECT_EQ(table.GetCell(0, 0), R"(a;"b;c";d)") << "one cell while the bar splits";
    // Any cells already cut at the bar must not be reused after this call. With ";" as delimiter,
    // quotes group text, and the row that was one cell now has three.
    table.SetColDelimiter(';');
    EXPECT_EQ(table.ColCount(), 3);
    EXPECT_EQ(table.GetCell(0, 0), "a") << "cut anew at the new delimiter";
    EXPECT_EQ(table.GetCell(0, 1), "b;c");
    EXPECT_EQ(table.GetCell(0, 5), "");
    // In this mode column -1 raises a list error, not the ExtractWord error of the plain split.
    EXPECT_THROW(table.GetCell(0, -1), EListError);

    // The row is rebuilt from its cells: the quote inside x"y is doubled and the cell enclosed in
    // quotes, "b;c" is quoted again because it contains the delimiter, and d needs none.
    table.SetCell(0, 0, R"(x"y)");
    EXPECT_EQ(table.GetStrings(0), R"("x""y";"b;c";d)");
    EXPECT_EQ(table.GetCell(0, 0), R"(x"y)");
    EXPECT_EQ(ErrorOf([&] { table.SetCell(0, 3, "z"); }), "Invalid column (3).");
    EXPECT_EQ(table.GetNewRecord(), "||") << "new records always use the bar";

    // With the bar back, quotes are ordinary characters again and the row is a single cell.
    table.SetColDelimiter('|');
    EXPECT_EQ(table.GetCell(0, 0), R"("x""y";"b;c";d)") << "back to the plain split";
}

// Four columns need three bars. A table without columns also gives an empty text, the same as a
// table with one column.
TEST(StringTableCells, NewRecordHasOneBarLessThanColumns)
{
    EXPECT_EQ(TStringTable("a|b|c|d").GetNewRecord(), "|||");
    EXPECT_EQ(TStringTable("a").GetNewRecord(), "");
    EXPECT_EQ(TStringTable().GetNewRecord(), "");
}

TEST(StringTableColumns, DefineColumnsSplitsStrictlyAndReadsQuotedNames)
{
    TStringTable table;
    table.DefineColumns("id|first name|");
    ASSERT_EQ(table.Columns().Count(), 3);
    EXPECT_EQ(table.ColName(1), "first name") << "blanks do not split";
    EXPECT_EQ(table.ColName(2), "") << "a trailing bar is an empty last name";

    // Quotes keep the bar inside a name, so this defines two columns and not three; the quotes
    // themselves are removed.
    table.DefineColumns(R"("a|b"|c)");
    ASSERT_EQ(table.Columns().Count(), 2);
    EXPECT_EQ(table.ColName(0), "a|b");

    table.DefineColumns("");
    EXPECT_EQ(table.Columns().Count(), 0);
    EXPECT_THROW(table.ColName(0), EListError);
}

// ColIndexSucc returns the index plus one: "META" has index 2 and gives 3, and an unknown name
// gives -1 + 1 = 0. Lookups ignore case but do not trim.
TEST(StringTableColumns, IndexTypeAndSuccessor)
{
    TStringTable table("Name|Value");
    table.DefineTypes("text|integer");
    table.AddColumn("Meta");
    EXPECT_EQ(table.ColIndex("value"), 1);
    EXPECT_EQ(table.ColIndex(" value"), -1) << "no trimming";
    EXPECT_EQ(table.ColIndexSucc("META"), 3);
    EXPECT_EQ(table.ColIndexSucc("none"), 0);
    EXPECT_EQ(table.ColType("VALUE"), "integer");
    EXPECT_EQ(ErrorOf([&] { table.ColType("zz"); }), "Invalid columnname.zz");
    // The added column has index 2, but only two types were defined, so the name is found and the
    // type lookup then runs past its list.
    EXPECT_THROW(table.ColType("Meta"), EListError) << "no type defined for it";
    EXPECT_FALSE(table.HasChanged()) << "column definitions are not row changes";
}

// Both the cell and the search text are trimmed, so " K1 " matches "k1" and "a" matches " A". The
// first match wins, which is why row 1 is returned although row 2 fits as well. StringByColumn
// returns the row as stored, with its blanks.
TEST(StringTableLookups, IndexOfByColumnTrimsAndIgnoresCase)
{
    auto table = MakeTable("key|val", {"a|1", " K1 |2", "k1|3"});
    EXPECT_EQ(table->IndexOfByColumn(0, "k1"), 1);
    EXPECT_EQ(table->IndexOfByColumn("KEY", " A"), 0);
    EXPECT_EQ(table->IndexOfByColumn(1, "4"), -1);
    EXPECT_EQ(table->IndexOfByColumn(5, ""), 0) << "a missing cell reads as empty";
    EXPECT_EQ(table->StringByColumn(0, "k1"), " K1 |2");
    EXPECT_EQ(table->StringByColumn(0, "zz"), "");
    // Column -1 is refused outright, and an unknown name ends in the same error because it
    // resolves to -1.
    EXPECT_EQ(ErrorOf([&] { table->IndexOfByColumn(-1, "a"); }), "IndexOfByColumn:Invalid ACol(-1)");
    EXPECT_EQ(ErrorOf([&] { table->IndexOfByColumn("nope", "a"); }), "IndexOfByColumn:Invalid ACol(-1)");
}

// Stricter than IndexOfByColumn: " a" is not counted because of its blank, so "a" finds two rows.
// "Ä" and "ä" count as different keys.
TEST(StringTableLookups, CountByColumnFoldsOnlyAsciiAndDoesNotTrim)
{
    auto table = MakeTable("key", {"a", "A", " a", "ä", "Ä"});
    EXPECT_EQ(table->CountByColumn(0, "a"), 2);
    EXPECT_EQ(table->CountByColumn("key", "ä"), 1) << "no folding outside a-z";
}

// The key is read from the given column of the new row and matched like IndexOfByColumn. On a
// match the whole row is replaced, key included, so " K1 |old" becomes "k1|x". The result is the
// index of the row written, 2 for the appended one.
TEST(StringTableLookups, MergeByColumnReplacesTheMatchOrAppends)
{
    auto table = MakeTable("key|val", {"a|1", " K1 |old"});
    EXPECT_EQ(table->MergeByColumn(0, "k1|x"), 1);
    EXPECT_EQ(table->GetStrings(1), "k1|x");
    EXPECT_EQ(table->MergeByColumn(0, "b|2"), 2);
    EXPECT_EQ(table->Count(), 3);
}

// An index field has to be set before access by key. The key is trimmed, so " 8" finds row 1. A
// key that is not found becomes row -1 and shows up as a list index error.
TEST(StringTableLookups, IndexFieldAccess)
{
    auto table = MakeTable("id|name", {"7|seven", "8|eight"});
    EXPECT_EQ(ErrorOf([&] { table->GetCellByIndex("7", "name"); }), "No Indexfield defined.");
    EXPECT_EQ(ErrorOf([&] { table->SetCellByIndex("7", "name", "x"); }), "No Indexfield defined.");
    table->SetIndexField("ID");
    EXPECT_EQ(table->GetCellByIndex(" 8", "name"), "eight");
    table->SetCellByIndex("7", "NAME", "sieben");
    EXPECT_EQ(table->GetStrings(0), "7|sieben");
    EXPECT_EQ(ErrorOf([&] { table->GetCellByIndex("9", "name"); }), "List index out of bounds (-1)");
}

// Two meanings of a key meet here. CellByKey looks for the name before "=" and splits only the
// value, so "Mode=x|y" has "y" in cell 1. CellByKeyName takes the key as a row number and splits
// the full row, so row 1 begins with "5=p". The number must be exact: even "1 " fails to convert.
TEST(StringTableLookups, KeyedAccessOnNameValueRows)
{
    auto table = MakeTable("a|b", {"Mode=x|y", "5=p|q", "0|r"});
    EXPECT_EQ(table->CellByKey("mode", 1), "y");
    EXPECT_EQ(table->CellByKey(5, 0), "p");
    EXPECT_EQ(table->CellByKey("missing", 0), "");
    EXPECT_EQ(table->CellByKeyName("2", "b"), "r") << "the key is a row number";
    EXPECT_EQ(table->CellByKeyName(1, "a"), "5=p");
    EXPECT_THROW(table->CellByKeyName("x", "a"), EConvertError);
    EXPECT_THROW(table->CellByKeyName("1 ", "a"), EConvertError);
}

// Rows shorter than the written column are extended, so "3" becomes "3|k".
TEST(StringTableLookups, SetColConstWritesEveryRow)
{
    auto table = MakeTable("a|b", {"1|", "2|x", "3"});
    table->SetColConst("b", "k");
    EXPECT_EQ(table->ToStringList(), QStringList({"1|k", "2|k", "3|k"}));
}

// quintptr is wide enough to hold a pointer, so the decimal text stands for the full address.
TEST(StringTableRows, AddPointerStoresTheAddressInDecimal)
{
    TStringTable table;
    int value = 0;
    EXPECT_EQ(table.AddPointer(&value), 0);
    EXPECT_EQ(table.GetStrings(0), QString::number(reinterpret_cast<quintptr>(&value)));
}

// The second argument is the source row and the third the target row. A source of -1 means every
// row, and a target of -1 means append. Cells are matched by name without regard to case: source
// row "4|5|6" under A|b|c becomes "6|4" under c|a, and b is dropped.
TEST(StringTableRows, AssignByColumnsCopiesByName)
{
    auto source = MakeTable("A|b|c", {"1|2|3", "4|5|6"});
    auto dest = MakeTable("c|a", {"old|row"});

    EXPECT_EQ(dest->AssignByColumns(*source, 1, -1), 1);
    EXPECT_EQ(dest->GetStrings(1), "6|4");
    EXPECT_EQ(dest->AssignByColumns(*source, 0, 0), 0);
    EXPECT_EQ(dest->GetStrings(0), "3|1");
    EXPECT_EQ(dest->StringByColumns(*source, 1), "6|4");

    EXPECT_EQ(dest->AssignByColumns(*source, -1, -1), 2) << "all rows into a cleared table";
    EXPECT_EQ(dest->ToStringList(), QStringList({"3|1", "6|4"}));
    // Row 0 first receives "3|1" and is then overwritten with "6|4", so the last source row wins.
    // Row 1 stays from the call before.
    EXPECT_EQ(dest->AssignByColumns(*source, -1, 0), 2) << "every row written in turn into row 0";
    EXPECT_EQ(dest->ToStringList(), QStringList({"6|4", "6|4"}));
}

TEST(StringTableRows, AssignByColumnsErrors)
{
    auto source = MakeTable("a", {"1", "2"});
    TStringTable noColumns;
    EXPECT_EQ(ErrorOf([&] { noColumns.AssignByColumns(*source, 0, -1); }),
              "SetRowByColumns:No columns defined in destination table.");
    auto dest = MakeTable("a|b", {});
    EXPECT_EQ(ErrorOf([&] { dest->AssignByColumns(noColumns, 0, -1); }),
              "SetRowByColumns:No columns defined in source table.");
    // Column "b" is missing in the source: the first cell is written, then the read fails.
    EXPECT_EQ(ErrorOf([&] { dest->AssignByColumns(*source, 0, -1); }), "ExtractWord invalid N");
    // The new row was added as an empty record "|" and its first cell filled before the error. It
    // stays in the table, so a caller that catches the error has a partial row to deal with.
    EXPECT_EQ(dest->ToStringList(), QStringList({"1|"}));
}

// ExpectedInt is the index of the last row in the range, or 0 when the range is empty.
struct RangeCase
{
    int Start;
    int End;
    int ExpectedInt;
    const char* ExpectedText;
};

TEST(StringTableRows, GetTextRange)
{
    auto table = MakeTable("", {"r0", "r1", "r2", "r3", "r4"});
    // A negative start counts from the end and stops at 0: with five rows, -3 begins at 5 - 3 = 2
    // and -10 at 0. An end of 0 means up to the last row, and an end past the rows is cut to it,
    // so 3..99 ends at 4. A start past the rows, or an end before the start, gives an empty text.
    const RangeCase cases[] = {
        {-3, 0, 4, "r2\r\nr3\r\nr4"}, {7, 0, 0, ""},   {-10, 0, 4, "r0\r\nr1\r\nr2\r\nr3\r\nr4"},
        {1, 2, 2, "r1\r\nr2"},        {3, 1, 0, ""},   {0, -1, 0, ""},
        {3, 99, 4, "r3\r\nr4"},       {4, 4, 4, "r4"}, {5, 0, 0, ""},
    };
    for (const RangeCase& c : cases) {
        const TIntStr range = table->GetTextRange(c.Start, c.End, false);
        EXPECT_EQ(range.Int, c.ExpectedInt) << c.Start << ".." << c.End;
        EXPECT_EQ(range.Str, QString::fromUtf8(c.ExpectedText)) << c.Start << ".." << c.End;
    }
    const TIntStr none = TStringTable().GetTextRange(-10, 0, false);
    EXPECT_EQ(none.Int, 0);
    EXPECT_EQ(none.Str, "");
}

TEST(StringTableRows, DumpWritesIndexArrowAndRow)
{
    // Dump writes to the global log, so a local one takes its place for the call. The old pointer
    // is put back before the checks, because a failing ASSERT leaves the test and stLog would then
    // point to a destroyed object.
    TThreadStringTable* previous = stLog;
    TThreadStringTable log;
    stLog = &log;
    auto table = MakeTable("", {"a|b", "c"});
    table->Dump();
    stLog = previous;
    ASSERT_EQ(log.Count(), 2);
    EXPECT_TRUE(log.GetStrings(0).endsWith(" I 0->a|b")) << log.GetStrings(0).toStdString();
    EXPECT_TRUE(log.GetStrings(1).endsWith(" I 1->c"));
}

// Behaviour the tables take over from the string list.

TEST(StringListBase, NameValueAccess)
{
    // Names are found without regard to case, and setting a value rewrites the row with the name
    // as given: "Host=a" turns into "HOST=b=c" in its old place. SetValueFromIndex changes only
    // the value and keeps the stored name.
    TStringTable table;
    table.SetValues("Host", "a");
    table.SetValues("port", "80");
    table.SetValues("HOST", "b=c");
    EXPECT_EQ(table.ToStringList(), QStringList({"HOST=b=c", "port=80"}));
    EXPECT_EQ(table.GetValues("host"), "b=c") << "the value starts after the first '='";
    EXPECT_EQ(table.IndexOfName("PORT"), 1);
    EXPECT_EQ(table.IndexOfName("HOST=b"), -1) << "a name ends at the first '='";
    EXPECT_EQ(table.IndexOfName("HOS"), -1);
    EXPECT_EQ(table.GetValues("missing"), "");
    table.SetValues("host", "");
    EXPECT_EQ(table.ToStringList(), QStringList({"port=80"})) << "an empty value deletes the row";
    table.Add("plain");
    EXPECT_EQ(table.IndexOfName("plain"), -1) << "a row without '=' has no name";
    EXPECT_EQ(table.GetNames(1), "");
    EXPECT_EQ(table.GetValueFromIndex(1), "");
    table.SetValueFromIndex(0, "81");
    EXPECT_EQ(table.GetStrings(0), "port=81");
}

TEST(StringListBase, TextAndDelimitedText)
{
    TStringTable table;
    // A line feed, a carriage return or the pair ends a row. After "c" the single return ends that
    // row and the following pair ends an empty one. The break at the very end adds no further row,
    // while Text writes one after each row.
    table.SetText("a\r\nb\nc\r\r\nd\r\n");
    EXPECT_EQ(table.ToStringList(), QStringList({"a", "b", "c", "", "d"}));
    EXPECT_EQ(table.Text(), "a\r\nb\r\nc\r\n\r\nd\r\n");

    // The table's own delimited form: "~", no quoting, strict.
    table.SetDelimitedText("x|1~ y \"q\" ~~z");
    EXPECT_EQ(table.ToStringList(), QStringList({"x|1", " y \"q\" ", "", "z"}));
    EXPECT_EQ(table.DelimitedText(), "x|1~ y \"q\" ~~z");
    table.SetDelimitedText("a~");
    EXPECT_EQ(table.ToStringList(), QStringList({"a", ""}));

    // In comma text a blank outside quotes separates as well, so "three" becomes its own row
    // without a comma before it. Writing quotes only the row that needs it.
    table.SetCommaText(R"(one, "two, 2" three)");
    EXPECT_EQ(table.ToStringList(), QStringList({"one", "two, 2", "three"}));
    EXPECT_EQ(table.CommaText(), R"(one,"two, 2",three)");
}

TEST(StringListBase, ListOperationsAndIndexErrors)
{
    TStringTable table;
    table.Add("b");
    table.Insert(0, "a");
    table.Add("C");
    table.Exchange(0, 2);
    EXPECT_EQ(table.ToStringList(), QStringList({"C", "b", "a"}));
    EXPECT_EQ(table.IndexOf("c"), 0);
    // Sorting ignores case; by character code "C" would come before "a". Find comes after Sort and
    // ignores case too, so "B" is found at 1.
    table.Sort();
    EXPECT_EQ(table.ToStringList(), QStringList({"a", "b", "C"}));
    int index = -1;
    EXPECT_TRUE(table.Find("B", index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(ErrorOf([&] { table.Delete(3); }), "List index out of bounds (3)");
    EXPECT_THROW(table.Insert(4, "x"), EListError);
    EXPECT_THROW(table.SetStrings(-1, "x"), EListError);
    table.Delete(0);
    EXPECT_EQ(table.Count(), 2);
}

// AddObject hands the object over to the table, so the test never deletes it. A QPointer turns
// null when its object is destroyed, which shows that Delete frees one object and the table's
// destructor the other.
TEST(StringListBase, OwnedObjectsAreFreedWithTheirRow)
{
    QPointer<QObject> first = new QObject;
    QPointer<QObject> second = new QObject;
    {
        TStringTable table;
        table.AddObject("a", first);
        table.AddObject("b", second);
        EXPECT_EQ(table.GetObject(1), second.data());
        table.Delete(0);
        EXPECT_TRUE(first.isNull());
        EXPECT_FALSE(second.isNull());
    }
    EXPECT_TRUE(second.isNull());
}

// Clearing a table that is already empty does not count as a change, nor does setting columns,
// index field or file name.
TEST(StringListBase, HasChangedFollowsRowChangesOnly)
{
    TStringTable table;
    EXPECT_FALSE(table.HasChanged());
    table.Clear();
    table.DefineColumns("a|b");
    table.SetIndexField("a");
    table.SetFileName("x");
    EXPECT_FALSE(table.HasChanged()) << "no row changed";

    // The steps run in this order on one table, and each relies on the rows left by those before.
    // SetText leaves two rows and Delete one, so the final Clear still has a row to remove; on an
    // empty table it would not set the flag. Exchange(0, 0) counts as a change although nothing
    // moves.
    const std::vector<std::function<void(TStringTable&)>> changes = {
        [](TStringTable& t) { t.Add("x"); },
        [](TStringTable& t) { t.SetStrings(0, "y"); },
        [](TStringTable& t) { t.Exchange(0, 0); },
        [](TStringTable& t) { t.SetText("a\nb"); },
        [](TStringTable& t) { t.SortByColumn(0, false, true); },
        [](TStringTable& t) { t.Delete(0); },
        [](TStringTable& t) { t.Clear(); },
    };
    table.Add("seed");
    for (size_t i = 0; i < changes.size(); ++i) {
        // Resets the flag before each step, so that a change made earlier cannot make a later one
        // pass.
        table.SetHasChanged(false);
        changes[i](table);
        EXPECT_TRUE(table.HasChanged()) << "change " << i;
    }
}

} // namespace
