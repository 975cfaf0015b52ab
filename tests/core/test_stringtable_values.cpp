// Value accessors of name=value rows.

#include "test_stringtable_support.h"

using namespace zelvo;

namespace {

TEST(StringTableValues, ValueAndMetaOfTheFirstMatchingName)
{
    // The lookup ignores case and stops at the first match, so "session" reads Session=123|x and
    // not the later session=999|y. What follows the equals sign is split at the column delimiter
    // into value 123 and meta x; without a delimiter the meta is empty.
    auto table = MakeTable("", {"mode=a|b", "Session=123|x", "session=999|y", "plain=v"});
    EXPECT_EQ(table->GetValuesValue("session"), "123");
    EXPECT_EQ(table->GetValuesMeta("session"), "x");
    EXPECT_EQ(table->GetValuesMeta("plain"), "");
    EXPECT_EQ(table->GetValuesValue("missing"), "");
    table->SetColDelimiter(';');
    table->Add("semi=1;2");
    EXPECT_EQ(table->GetValuesMeta("semi"), "2") << "split at the column delimiter";
}

TEST(StringTableValues, MultiLineValues)
{
    auto table = MakeTable("", {
                                   "; a comment line",
                                   "other=1",
                                   "text=first line",
                                   "  ; skipped comment",
                                   "",
                                   "second line",
                                   "  third = with blanks",
                                   "next=2",
                                   "after",
                                   "block=",
                                   "  one",
                                   " / end marker",
                                   "two",
                               });
    // The comment row and the empty row are dropped, while the row with blanks around its name
    // counts as text despite its equals sign.
    EXPECT_EQ(table->GetValuesMultiLine("TEXT"), "first line\r\nsecond line\r\n  third = with blanks");
    EXPECT_EQ(table->GetValuesMultiLine("next"), "2\r\nafter") << "the value runs to the next entry";
    // An empty first value adds no leading line break, and the slash row ends the value before
    // "two".
    EXPECT_EQ(table->GetValuesMultiLine("block"), "  one");
    EXPECT_EQ(table->GetValuesMultiLine("missing"), "");
    EXPECT_THROW(table->GetValuesMultiLine(" "), EAssertionFailed);
}

} // namespace
