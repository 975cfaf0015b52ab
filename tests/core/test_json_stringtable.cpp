// JSON forms of TStringTable and the flattening of reply objects.

#include "test_stringtable_support.h"

using namespace zelvo;

namespace {

// Copies of what one parse left behind, taken because the table itself dies when ReadDefault
// returns.
struct Read
{
    bool Result;
    QStringList Columns;
    QStringList Rows;
};

// The empty name selects the default form. A new table per call keeps one case from leaking into
// the next, and an exception from the parser goes straight through to the calling test.
Read ReadDefault(const QString& AJson)
{
    TStringTable table;
    const bool result = table.FromJson(QString(), AJson);
    return {result, table.Columns().ToStringList(), table.ToStringList()};
}

// The first object alone fixes the column names. Later objects are written in their own member
// order without looking at names, so {"minutes": 180, "id": "2", "extra": true} becomes
// "180|2|true": the values sit under the wrong names and the third cell has no column.
TEST(JsonDefaultForm, ColumnsFromFirstElementValuesByPosition)
{
    const Read read =
        ReadDefault(R"([{"id": "1", "minutes": 60}, {"minutes": 180, "id": "2", "extra": true}])");
    EXPECT_TRUE(read.Result);
    EXPECT_EQ(read.Columns, QStringList({"id", "minutes"}));
    EXPECT_EQ(read.Rows, QStringList({"1|60", "180|2|true"}));

    // An outer object is unwrapped to the array in its first member. The bar in the name "a|b"
    // splits it into two columns, while the value "x|y" loses its bar and stays one cell.
    const Read wrapped = ReadDefault(R"({"data": [{"a|b": "x|y"}], "other": 1})");
    EXPECT_EQ(wrapped.Columns, QStringList({"a", "b"})) << "bars stay in names";
    EXPECT_EQ(wrapped.Rows, QStringList({"xy"})) << "bars are removed from values";
}

TEST(JsonDefaultForm, ValueTexts)
{
    struct Case
    {
        const char* Json;
        const char* Text;
    };
    // The system's decimal separator: the tests run under a German locale.
    const Case cases[] = {
        {"5.5", "5,5"},
        {"60", "60"},
        {"1e3", "1000"},
        {"0.1", "0,1"},
        {"-2.50", "-2,5"},
        {"123456789012", "123456789012"},
        {"-12345678901", "-12345678901"},
        {"12345678901234567", "12345678901234567"},
        {"12345678901.5", "12345678901,5"},
        {"1e20", "1E20"},
        {"1.0", "1"},
        {"-0", "0"},
        {"-0.0", "0"},
        {"100.250", "100,25"},
        {"0.00001", "0,00001"},
        {"0.000001", "1E-6"},
        {"123456789012345.6", "123456789012346"},
        {"\"a\\\"b\\u00fc\\n\"", "a\"bü\n"},
        {"true", "true"},
        {"false", "false"},
        {"null", "null"},
        {"{\"x\": 1}", ""},
        {"[1, 2]", ""},
    };
    // Integers keep their digits, even the 17-digit one, but a number with a fraction is rounded
    // to 15 significant digits: 123456789012345.6 ends as 123456789012346. Small values switch to
    // an exponent between 0.00001 and 0.000001. Nested objects and arrays give an empty cell,
    // whereas null gives the word "null".
    for (const Case& c : cases) {
        const Read read = ReadDefault(QStringLiteral("[{\"v\": %1}]").arg(QString::fromUtf8(c.Json)));
        // Must be an ASSERT, since Rows[0] below would be out of range without a row.
        ASSERT_EQ(read.Rows.size(), 1) << c.Json;
        EXPECT_EQ(read.Rows[0], QString::fromUtf8(c.Text)) << c.Json;
    }
}

// A raw "ü" takes two bytes in UTF-8 but yields a single "?", so the replacement works per
// character. The same letter written as an escape survives, in values and in column names.
TEST(JsonDefaultForm, NonAsciiCharactersBecomeQuestionMarksUnlessEscaped)
{
    EXPECT_EQ(ReadDefault(R"([{"Ort": "München"}])").Rows, QStringList({"M?nchen"}));
    EXPECT_EQ(ReadDefault(R"([{"Ort": "M\u00fcnchen"}])").Rows, QStringList({"München"}));
    EXPECT_EQ(ReadDefault(R"([{"a": "x|y", "b": "p|q\u00fcr|"}])").Rows, QStringList({"xy|pqür"}))
        << "an escaped character after a bar keeps the cells before it";
    EXPECT_EQ(ReadDefault(R"([{"Stra\u00dfe": 1}])").Columns, QStringList({"Straße"}));
}

// Three outcomes are kept apart: an empty array returns false, unparsable text returns false and
// empties the table, and a valid scalar raises EInvalidCast before the old rows and columns are
// touched.
TEST(JsonDefaultForm, EmptyInvalidAndNonObjectReplies)
{
    const Read none = ReadDefault("  []");
    EXPECT_FALSE(none.Result);
    EXPECT_TRUE(none.Columns.isEmpty());
    EXPECT_TRUE(none.Rows.isEmpty());

    // The last text is a complete object followed by a stray "x"; anything left over after the
    // value makes the whole text invalid.
    for (const char* invalid : {"not json", "", "[{\"a\": 1}", "{\"a\": [1]} x"}) {
        auto table = MakeTable("old", {"row"});
        EXPECT_FALSE(table->FromJson(QString(), QString::fromUtf8(invalid))) << invalid;
        EXPECT_EQ(table->Count(), 0) << invalid;
        EXPECT_EQ(table->Columns().Count(), 0) << invalid;
        // The cast selects the overload for a parsed value, which answers with a status text
        // instead of a bool.
        EXPECT_EQ(table->FromJson(QString(), static_cast<const TJsonValue*>(nullptr)),
                  "FromJson:Json empty.");
    }

    for (const char* scalar : {"42", "\"text\"", "null", "true"}) {
        auto table = MakeTable("old", {"row"});
        EXPECT_THROW(table->FromJson(QString(), QString::fromUtf8(scalar)), EInvalidCast) << scalar;
        EXPECT_EQ(table->ToStringList(), QStringList({"row"})) << scalar;
        EXPECT_EQ(table->Columns().ToStringList(), QStringList({"old"})) << scalar;
    }
}

TEST(JsonDefaultForm, MalformedDefaultTablesRaiseAndKeepRowsReadBefore)
{
    struct Case
    {
        const char* Json;
        const char* Error;
        int Rows;
    };
    // "{}" has no first member, hence the index error for 0, and {"a": 5} has one that is no
    // array. In the last case the row of the first element is already added when the 2 fails the
    // cast, so one row stays: nothing is rolled back.
    const Case cases[] = {
        {"{}", "StringTable.FromJson:Invalid default format:List index out of bounds (0)", 0},
        {R"({"a": 5})", "StringTable.FromJson:Invalid default format:Invalid class typecast", 0},
        {R"([{"a": 1}, 2, {"a": 3}])", "StringTable.FromJson:Invalid default format:Invalid class typecast",
         1},
    };
    for (const Case& c : cases) {
        TStringTable table;
        EXPECT_EQ(ErrorOf([&] { table.FromJson(QString(), QString::fromUtf8(c.Json)); }), c.Error) << c.Json;
        EXPECT_EQ(table.Count(), c.Rows) << c.Json;
    }
}

// A parser that recursed 100000 levels could exhaust the stack. Such input has to come back as
// ordinary invalid text, with false and no rows.
TEST(JsonDefaultForm, DeepNestingIsRefusedNotFollowed)
{
    TStringTable table;
    const QString deep = QString(100000, '[') + QString(100000, ']');
    EXPECT_FALSE(table.FromJson(QString(), deep));
    EXPECT_EQ(table.Count(), 0);
}

// Bars are taken out of values even when ";" separates the cells, so "2|3" still arrives as "23".
// The delimiter is set before the read because the rows are joined while reading.
TEST(JsonDefaultForm, RowsUseTheColumnDelimiter)
{
    TStringTable table;
    table.SetColDelimiter(';');
    table.FromJson(QString(), R"([{"a": "1", "b": "2|3"}])");
    EXPECT_EQ(table.ToStringList(), QStringList({"1;23"}));
}

// GoogleTest builds a new fixture for each test, but several Read calls within one test share
// FTable, so a later reply has to replace what an earlier one left.
class JsonNamedForm : public ::testing::Test
{
protected:
    // Returns the status text of the parsed-value overload. The pointer refers to the local
    // optional and is good only during the call. The check is an EXPECT because ASSERT cannot be
    // used in a function that returns a value; after a failed parse a null pointer is passed on
    // instead.
    QString Read(const QString& AJson)
    {
        const std::optional<TJsonValue> value = TJsonValue::Parse(AJson.toUtf8());
        EXPECT_TRUE(value.has_value()) << AJson.toStdString();
        return FTable.FromJson(QStringLiteral("items"), value ? &*value : nullptr);
    }

    TStringTable FTable;
};

TEST_F(JsonNamedForm, ReadsColumnsAndLines)
{
    EXPECT_EQ(Read(R"({"status": "ok", "items": {"columns": "name|value", "lines": ["alpha|1", "beta|2"]}})"),
              "ok");
    EXPECT_EQ(FTable.Columns().ToStringList(), QStringList({"name", "value"}));
    EXPECT_EQ(FTable.ToStringList(), QStringList({"alpha|1", "beta|2"}));

    // A reply without "status" counts as "ok", and "lines" may come before "columns". Entries that
    // are no strings are converted as in the default form.
    EXPECT_EQ(Read(R"({"items": {"lines": [5.5, 123456789012, null], "columns": "n"}})"), "ok");
    EXPECT_EQ(FTable.ToStringList(), QStringList({"5,5", "123456789012", "null"}));
}

TEST_F(JsonNamedForm, StatusTextsForErrorRepliesAndMissingMembers)
{
    struct Case
    {
        const char* Json;
        const char* Status;
    };
    // The status is compared trimmed and without regard to case, so "ERROR " and " Error" both
    // count as errors, even beside a usable table. Member names are matched exactly: "Items" is
    // not "items".
    const Case cases[] = {
        {R"({"status": "ERROR ", "message": "x", "items": {"columns": "a", "lines": ["1"]}})", "x"},
        {R"({"status": "error", "message": "Not allowed"})", "Not allowed"},
        {R"({"status": " Error"})", "FromJson:Error message not defined."},
        {R"({"status": "ok"})", "FromJson:Table \"items\" not defined."},
        {R"({"Items": {"columns": "a", "lines": []}})", "FromJson:Table \"items\" not defined."},
        {R"({"items": []})", "FromJson:Table \"items\" not defined."},
        {R"({"items": {"lines": ["1"]}})", "FromJson:Columns not defined."},
        {R"({"items": {"columns": "a", "lines": "1"}})", "FromJson:Lines not defined."},
    };
    for (const Case& c : cases) {
        // The extra row makes it visible that a failing read also clears the rows.
        FTable.Add("stale");
        EXPECT_EQ(Read(QString::fromUtf8(c.Json)), QString::fromUtf8(c.Status)) << c.Json;
        EXPECT_EQ(FTable.Count(), 0) << c.Json;
    }
    // Columns are defined before the lines are looked up, so this failing reply still changes
    // them.
    Read(R"({"items": {"columns": "a|b"}})");
    EXPECT_EQ(FTable.Columns().Count(), 2) << "columns stay when the lines are missing";
}

// The text overload folds the status into a bool, so the caller cannot tell an "ok" reply with no
// lines from an error reply.
TEST(JsonNamedText, TrueOnlyForOkWithRows)
{
    TStringTable table;
    EXPECT_TRUE(table.FromJson("items", R"({"items": {"columns": "a", "lines": ["1"]}})"));
    EXPECT_FALSE(table.FromJson("items", R"({"items": {"columns": "a", "lines": []}})"));
    EXPECT_FALSE(table.FromJson("items", R"({"status": "error", "message": "no"})"));
}

TEST(JsonToJson, WritesTheNamedFormThatFromJsonReadsBack)
{
    // The quoted name "a|b" has to keep its quotes in the "columns" text; without them the copy
    // would read three columns instead of two.
    auto table = MakeTable(R"(name|"a|b")", {"x|1", "ü \"q\"|2"});
    const TJsonValue json = table->ToJson();
    EXPECT_EQ(json.ToJsonText(), QByteArray(R"({"columns":"name|\"a|b\"","lines":["x|1","ü \"q\"|2"]})"));

    // ToJson yields only the inner table object. To be read back it needs a surrounding reply that
    // holds it under the name passed to FromJson.
    TJsonValue reply = TJsonValue::MakeObject();
    reply.AddMember("status", TJsonValue::MakeString("ok"));
    reply.AddMember("t", json);
    TStringTable copy;
    EXPECT_EQ(copy.FromJson("t", &reply), "ok");
    EXPECT_EQ(copy.Columns().ToStringList(), table->Columns().ToStringList());
    EXPECT_EQ(copy.ToStringList(), table->ToStringList());
}

TEST(JsonValueText, SerialisesNumbersAsWritten)
{
    // Numbers keep their source text, so 1.50 retains its zero and -0e1 is not evaluated. Members
    // stay in input order, and the escaped "ü" is written as its two UTF-8 bytes.
    const std::optional<TJsonValue> value =
        TJsonValue::Parse(R"({"b": 1.50, "a": [true, null, -0e1], "c": "\u00fc"})");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->ToJsonText(), QByteArray("{\"b\":1.50,\"a\":[true,null,-0e1],\"c\":\"\xC3\xBC\"}"));
}

TEST(JsonToDelimited, FlattensOneObjectInMemberOrder)
{
    struct Case
    {
        const char* Json;
        const char* Text;
    };
    // Unlike the table form, this one keeps 1.50 as written, leaves bars in strings and gives an
    // empty cell for null and for the string "NULL". Two null members are pinned as "||", where a
    // plain join of two empty cells would give one bar.
    const Case cases[] = {
        {R"({"id": 13, "storno": 1, "angelegt": "2018-02-11 18:04:48.000000", "eingeloest": null, "abschlags_id": null})",
         "13|1|2018-02-11 18:04:48.000000||"},
        {R"({"a": 1.50, "b": "NULL", "c": {"x": 1}, "d": [1], "e": false, "f": "x|y"})", "1.50||||false|x|y"},
        {R"({"a": null, "b": null})", "||"},
        {R"({"a": "M\u00fcller", "b": "Müller"})", "Müller|M?ller"},
        {"{}", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonToDelimitedString(QString::fromUtf8(c.Json)), QString::fromUtf8(c.Text)) << c.Json;
}

// Text that cannot be parsed raises the named error, while valid JSON of another kind fails the
// cast. The second function takes an already parsed value and makes the same distinction of kind.
TEST(JsonToDelimited, RejectsTextThatIsNoObject)
{
    EXPECT_EQ(ErrorOf([] { JsonToDelimitedString(""); }), "JsonToDelimitedString:Invalid JSON.");
    EXPECT_EQ(ErrorOf([] { JsonToDelimitedString("{\"a\": "); }), "JsonToDelimitedString:Invalid JSON.");
    EXPECT_THROW(JsonToDelimitedString("[1]"), EInvalidCast);
    EXPECT_THROW(JsonToDelimitedString2(TJsonValue::MakeArray()), EInvalidCast);
}

} // namespace
