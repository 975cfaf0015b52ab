// Cell reads and column lookups stay exact while the table changes under
// them: what a read keeps for the next one never outlives the rows it came from.

#include "OrvelUtils.h"
#include "test_stringtable_support.h"

#include <QBuffer>
#include <algorithm>
#include <functional>

using namespace zelvo;

namespace {

// What GetCell and IndexOfByColumn answer without anything kept between reads.
QString PlainCell(const TStringTable& ATable, int ARow, int ACol)
{
    return ExtractWord(static_cast<unsigned>(ACol + 1), ATable.GetStrings(ARow), QStringLiteral("|"));
}

int PlainIndexOf(const TStringTable& ATable, int ACol, const QString& AValue)
{
    for (int i = 0; i < ATable.Count(); ++i)
        if (SameText(PlainCell(ATable, i, ACol), AValue))
            return i;
    return -1;
}

// Reads every cell and looks up every cell's value column by column, twice,
// so that lookups in one column repeat without a change between them, and
// compares with the plain answers.
void ExpectReadsAgree(const TStringTable& ATable, const char* AStep)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < ATable.Count(); ++r) {
                const QString value = PlainCell(ATable, r, c);
                ASSERT_EQ(ATable.GetCell(r, c), value) << AStep << " row " << r << " col " << c;
                ASSERT_EQ(ATable.IndexOfByColumn(c, value), PlainIndexOf(ATable, c, value))
                    << AStep << " value " << value.toStdString() << " col " << c;
            }
            for (const char* missing : {"nowhere", " B ", "x", ""})
                ASSERT_EQ(ATable.IndexOfByColumn(c, missing), PlainIndexOf(ATable, c, missing))
                    << AStep << " value " << missing << " col " << c;
        }
    }
}

TEST(StringTableReads, CellsAndLookupsFollowEveryKindOfChange)
{
    struct Step
    {
        const char* Name;
        std::function<void(TStringTable&)> Change;
    };
    const Step steps[] = {
        {"append", [](TStringTable& t) { t.Add("e| x |E|"); }},
        {"append several",
         [](TStringTable& t) {
             t.AddStrings(QStringList{"a|b", "", "|||", "A|b|c|d"});
         }},
        {"replace a row", [](TStringTable& t) { t.SetStrings(0, "z|y|x|w"); }},
        {"replace a row by the same text",
         [](TStringTable& t) { t.SetStrings(1, QString(t.GetStrings(1))); }},
        {"set a cell", [](TStringTable& t) { t.SetCell(2, 1, "b"); }},
        {"insert", [](TStringTable& t) { t.Insert(0, "first|B|c"); }},
        {"delete", [](TStringTable& t) { t.Delete(1); }},
        {"exchange", [](TStringTable& t) { t.Exchange(0, t.Count() - 1); }},
        {"sort", [](TStringTable& t) { t.Sort(); }},
        {"merge", [](TStringTable& t) { t.MergeByColumn(0, "A|merged"); }},
        {"text", [](TStringTable& t) { t.SetText("k|l\r\nK |L|m\r\n|l"); }},
        {"delimited text", [](TStringTable& t) { t.SetDelimitedText("p|q~P|Q|r~p"); }},
        {"clear and append",
         [](TStringTable& t) {
             t.Clear();
             t.Add("p|q");
         }},
        {"stream",
         [](TStringTable& t) {
             QByteArray bytes("s|t\r\nS|T|u\r\n");
             QBuffer buffer(&bytes);
             buffer.open(QIODevice::ReadOnly);
             t.LoadFromStream(buffer);
         }},
        {"column constant", [](TStringTable& t) { t.SetColConst("b", " S "); }},
    };
    auto table = MakeTable("a|b|c|d", {"a|B|c", " A |b", "x||y|", "a|b|c|d"});
    ExpectReadsAgree(*table, "start");
    for (const Step& step : steps) {
        step.Change(*table);
        ExpectReadsAgree(*table, step.Name);
    }
}

TEST(StringTableReads, LookupsFindTheFirstOfEqualCellsInLargeTables)
{
    TStringTable table("id|name");
    for (int i = 0; i < 5000; ++i)
        table.Add(QStringLiteral("%1|Name %2").arg(i).arg(i % 100));
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(table.IndexOfByColumn(1, " name 42"), 42);
        EXPECT_EQ(table.IndexOfByColumn(0, "4999"), 4999);
        EXPECT_EQ(table.IndexOfByColumn(0, "5000"), -1);
    }
    table.Add("5000|new");
    EXPECT_EQ(table.IndexOfByColumn(0, "5000"), 5000) << "an appended row is found";
    table.SetCell(7, 1, "NAME 42");
    EXPECT_EQ(table.IndexOfByColumn(1, "Name 42"), 7) << "an edited row is found";
    table.Delete(7);
    EXPECT_EQ(table.IndexOfByColumn(1, "Name 42"), 41) << "rows after a deleted one move up";
}

// Every character of the basic plane: a lookup finds the first row whose cell
// SameText finds equal, so letter case folds for the lookup as for compare
// (KELVIN SIGN and k, long s and s, Greek sigmas, ...).
TEST(StringTableReads, LookupsFoldLetterCaseAsSameTextDoes)
{
    TStringTable table("c");
    for (char32_t u = 0; u <= 0xFFFF; ++u)
        if (!QChar::isSurrogate(u) && u != '|')
            table.Add(QString(QChar(u)));
    // The first row per group of rows that SameText finds equal.
    std::vector<int> order(table.Count());
    for (int i = 0; i < table.Count(); ++i)
        order[i] = i;
    const auto text = [&](int ARow) { return TrimText(table.GetStrings(ARow)); };
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return text(a).compare(text(b), Qt::CaseInsensitive) < 0; });
    std::vector<int> expected(table.Count());
    for (size_t i = 0; i < order.size();) {
        size_t end = i;
        while (end < order.size() && SameText(text(order[i]), text(order[end])))
            ++end;
        const int first = *std::min_element(order.begin() + i, order.begin() + end);
        for (; i < end; ++i)
            expected[order[i]] = first;
    }
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < table.Count(); ++r)
            ASSERT_EQ(table.IndexOfByColumn(0, table.GetStrings(r)), expected[r])
                << "U+" << std::hex << int(table.GetStrings(r).at(0).unicode());
}

} // namespace
