/*
 * Runs the SQL helpers against a small real SQLite file and checks what they return, store and
 * log. The fixture gives each test a fresh table "ini" with the rows a=1 and b=2; a test then
 * changes it through a helper and reads the result back with another query. Results come back as
 * text with "|" between columns and "~" between rows. The third argument of ExecSql is either text
 * with the values for :par1, :par2 and so on, or a table that a query fills and other commands
 * read from. Failures are judged by the exception, by the data left behind and by the lines in the
 * shared log.
 */
#include "OrvelDBUtils.h"
#include "OrvelFDUtils.h"
#include "SqliteDb.h"
#include "StoreTestSupport.h"

#include <QRegularExpression>

using namespace zelvo;

namespace {

// The database lies in the temporary folder of the test object, so tests never see each other's
// rows and may run in any order.
class StoreSql : public StoreTest
{
protected:
    // The base part runs first because it starts the units, and with them the log that Logged
    // reads. Nothing here calls Open: the first Exec has to open the file itself.
    void SetUp() override
    {
        StoreTest::SetUp();
        FConn.SetParam(QStringLiteral("Database"), Path(QStringLiteral("sql.db")));
        FConn.Exec(
            QStringLiteral("create table ini (name TEXT, value TEXT default null, meta TEXT default null, "
                           "primary key (name));"
                           "insert into ini (name, value) values ('a', '1');"
                           "insert into ini (name, value) values ('b', '2');"));
    }
    QString Sql(const QString& ASql) { return ExecSql(&FConn, ASql); }

    TSqliteConnection FConn;
};

TEST_F(StoreSql, ResultsByCommand)
{
    // The cases share one database and depend on their order. The insert adds c=3, the update for
    // every name but c then touches a and b and gives "2", and after the delete the last query
    // finds a=x and b=x. Insert and update return the number of rows changed, even when it is 0,
    // while a delete returns empty text.
    struct
    {
        const char* Sql;
        // Values for the markers, split at "|": "c|x" binds c to :par1 and x to :par2, whatever
        // order the markers have in the statement.
        const char* Params;
        const char* Result;
    } const cases[] = {
        {"pragma user_version = 10005", "", ""},
        {"pragma user_version", "", "10005"},
        {"  PRAGMA user_version", "", "10005"},
        {"select name, value from ini order by rowid", "", "a|1~b|2"},
        {"select value from ini where name = :par1", "b", "2"},
        {"select value from ini where name = :par1", "x", ""},
        {"insert into ini (name, value) values (:par1, :par2)", "c|3", "1"},
        {"update ini set value = :par2 where name <> :par1", "c|x", "2"},
        {"update ini set value = 'y' where name = 'nobody'", "", "0"},
        {"delete from ini where name = 'c'", "", ""},
        {"select name || '=' || value from ini order by rowid", "", "a=x~b=x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExecSql(&FConn, QString::fromUtf8(c.Sql), QString::fromUtf8(c.Params)),
                  QString::fromUtf8(c.Result))
            << c.Sql;
}

TEST_F(StoreSql, QueryFillsColumnsTypesAndRows)
{
    TStringTable table;
    // This row must be gone after the query although the query finds nothing, so a table can be
    // reused without clearing it first.
    table.Add(QStringLiteral("old row"));
    EXPECT_EQ(ExecSql(&FConn, QStringLiteral("select * from ini where 1 = 0"), &table), QString());
    EXPECT_EQ(table.Count(), 0);
    // Column names and types come from the statement, not from a row, which is why they are there
    // with an empty result.
    EXPECT_EQ(table.ColCount(), 3);
    EXPECT_EQ(table.ColName(2), QStringLiteral("meta"));
    EXPECT_EQ(table.ColType(QStringLiteral("name")), QStringLiteral("WIDE STRING"));
    // Filling a table from a query does not count as an edit.
    EXPECT_FALSE(table.HasChanged());

    // A value with "~" stays in its cell; null reads as empty text.
    Sql(QStringLiteral("update ini set value = 'x~y' where name = 'a'"));
    ExecSql(&FConn, QStringLiteral("select * from ini order by rowid"), &table);
    ASSERT_EQ(table.Count(), 2);
    // The last "|" stands before the empty meta cell. In this joined form a null and an empty text
    // look the same.
    EXPECT_EQ(table.GetStrings(0), QStringLiteral("a|x~y|"));
    EXPECT_EQ(table.GetCell(0, 1), QStringLiteral("x~y"));
}

TEST_F(StoreSql, UidColumnsLoseBracesAndCase)
{
    // The declared type GUID is what sets this column apart; the value is stored with braces and
    // capitals and changed on reading.
    Sql(QStringLiteral("create table g (id GUID)"));
    Sql(QStringLiteral("insert into g values ('{ABCDEF01-2345-6789-ABCD-EF0123456789}')"));
    EXPECT_EQ(Sql(QStringLiteral("select id from g")),
              QStringLiteral("abcdef01-2345-6789-abcd-ef0123456789"));
}

// One call takes at most 20 values. The check comes before the statement is run, so the table must
// stay empty.
TEST_F(StoreSql, TwentyOneMarkersAreRefusedBeforeAnythingRuns)
{
    QStringList markers;
    QStringList values;
    QStringList columns;
    // Builds :par1 to :par21, the values 1 to 21 and the columns c1 to c21 side by side, so that
    // the count of markers is the one thing wrong with the insert.
    for (int i = 1; i <= 21; ++i) {
        markers << QStringLiteral(":par") + QString::number(i);
        values << QString::number(i);
        columns << QStringLiteral("c") + QString::number(i);
    }
    Sql(QStringLiteral("create table wide (") + columns.join(QLatin1Char(',')) + ")");
    const QString insert = QStringLiteral("insert into wide values (") + markers.join(QLatin1Char(',')) + ")";
    try {
        ExecSql(&FConn, insert, values.join(QLatin1Char('|')));
        FAIL() << "21 markers were accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ExecSql:Too much Parameter (21)"));
    }
    EXPECT_EQ(Sql(QStringLiteral("select count(*) from wide")), QStringLiteral("0"));
    // The name stands twice because the log puts it in front of a message that already begins with
    // it. The line after it carries the SQL text.
    EXPECT_TRUE(Logged(QStringLiteral("E ExecSql:ExecSql:Too much Parameter (21)")));
    EXPECT_TRUE(Logged(QStringLiteral("E -->:insert into wide")));

    // Twenty are fine; the twenty-first column stays null.
    values.removeLast();
    // The table still has 21 columns, so the dropped marker is replaced by a literal null; without
    // it SQLite would refuse the insert for its number of values.
    markers.removeLast();
    markers << QStringLiteral("null");
    EXPECT_EQ(ExecSql(&FConn,
                      QStringLiteral("insert into wide values (") + markers.join(QLatin1Char(',')) + ")",
                      values.join(QLatin1Char('|'))),
              QStringLiteral("1"));
}

TEST_F(StoreSql, StatementErrorsAreLoggedAndRaised)
{
    // The error reaches the caller and also leaves two log lines, first the SQLite message and
    // then the statement that caused it.
    EXPECT_THROW(Sql(QStringLiteral("select * from missing")), ESqliteError);
    EXPECT_TRUE(Logged(QStringLiteral("E ExecSql:SQLite:no such table: missing")));
    EXPECT_TRUE(Logged(QStringLiteral("E -->:select * from missing")));
    // A second statement behind the first is refused rather than dropped silently.
    EXPECT_THROW(Sql(QStringLiteral("delete from ini; drop table ini")), Exception);
    // Both rows are still there, so the first statement of the refused pair did not run either.
    EXPECT_EQ(Sql(QStringLiteral("select count(*) from ini")), QStringLiteral("2"));
}

// With a command that returns no rows the table is the source: the statement runs for each row,
// with :var1 as its first column and :var2 as its second. Text parameters use :par1 instead.
TEST_F(StoreSql, OtherCommandsRunOncePerRowOfTheTable)
{
    TStringTable rows(QStringLiteral("name|value"));
    rows.Add(QStringLiteral("x|10"));
    rows.Add(QStringLiteral("y|20"));
    ExecSql(&FConn, QStringLiteral("replace into ini (name, value) values (:var1, :var2)"), &rows);
    EXPECT_EQ(Sql(QStringLiteral("select group_concat(name || '=' || value) from ini")),
              QStringLiteral("a=1,b=2,x=10,y=20"));
    // The rows still have two columns here. A column without a marker in the statement is ignored.
    ExecSql(&FConn, QStringLiteral("delete from ini where name = :var1"), &rows);
    EXPECT_EQ(Sql(QStringLiteral("select group_concat(name) from ini")), QStringLiteral("a,b"));
}

TEST_F(StoreSql, UserVersionAndTableExists)
{
    // SQLite starts a new file with user_version 0, which the upgrade reads as "nothing has run
    // yet".
    EXPECT_EQ(GetUserVersion(&FConn), 0);
    Sql(QStringLiteral("pragma user_version = 10003"));
    EXPECT_EQ(GetUserVersion(&FConn), 10003);
    // The name is trimmed and compared without regard to case: " INI " finds "ini".
    EXPECT_TRUE(TableExists(&FConn, QStringLiteral(" INI ")));
    EXPECT_FALSE(TableExists(&FConn, QStringLiteral("log")));
}

TEST_F(StoreSql, DeleteTablesEmptiesEachListedTable)
{
    Sql(QStringLiteral("create table a (x)"));
    Sql(QStringLiteral("create table b (x)"));
    Sql(QStringLiteral("insert into a values (1)"));
    Sql(QStringLiteral("insert into b values (1)"));
    // The list is split at commas and the empty entry between them is skipped. The tables are
    // emptied, not dropped, as the check for "a" below shows.
    DeleteTables(&FConn, QStringLiteral("a,,b"));
    EXPECT_EQ(Sql(QStringLiteral("select (select count(*) from a) + (select count(*) from b)")),
              QStringLiteral("0"));
    EXPECT_TRUE(TableExists(&FConn, QStringLiteral("a")));
    // A name is an identifier, never a statement.
    EXPECT_THROW(DeleteTables(&FConn, QStringLiteral("ini; drop table b")), ESqliteError);
    EXPECT_TRUE(TableExists(&FConn, QStringLiteral("b")));
}

TEST_F(StoreSql, CopyFieldDefsTakesTheLayoutOfATableOrSelect)
{
    TMemTable mem;
    // Accepts a bare table name as well as a select.
    CopyFieldDefs(&FConn, QStringLiteral("ini"), mem);
    ASSERT_EQ(mem.FieldCount(), 3);
    EXPECT_EQ(mem.FieldDefs[1].Name, QStringLiteral("value"));
    // A where clause in capitals is kept as it is rather than followed by a second one.
    CopyFieldDefs(&FConn, QStringLiteral("SELECT name FROM ini WHERE name = 'a'"), mem);
    // The same table object is used three times and each call replaces the earlier fields: 3, then
    // 1, then 2.
    ASSERT_EQ(mem.FieldCount(), 1);
    CopyFieldDefs(&FConn, QStringLiteral("select name, meta from ini where name = 'a'"), mem);
    EXPECT_EQ(mem.FieldCount(), 2);
    // A row with the name a exists, yet none arrives: the layout is copied without data.
    EXPECT_EQ(mem.RecordCount(), 0);
}

// Merging goes by the primary key of the target. Of the three source rows, b exists and is
// updated, while A and c are inserted, which gives Processed=3, Inserted=2 and Updated=1.
TEST_F(StoreSql, BatchMergeUpdatesExistingKeysAndInsertsTheRest)
{
    TStringTable settings(QStringLiteral("name|value|meta"));
    settings.Add(QStringLiteral("A|changed|m")); // the key compares as stored: "A" is not "a"
    settings.Add(QStringLiteral("b|new b|"));
    settings.Add(QStringLiteral("c|3|"));
    EXPECT_EQ(BatchMerge(settings, &FConn, QStringLiteral("ini"), true, TBatchMoveMode::dmAppendUpdate), 3);
    EXPECT_TRUE(Logged(QStringLiteral("I BatchMerge ini:Processed=3;Inserted=2;Updated=1;Deleted=0")));
    // Row b keeps its place before A because it is updated where it stands. Deleting and inserting
    // it again would give it a new rowid and move it behind A.
    EXPECT_EQ(Sql(QStringLiteral("select name, value, meta from ini order by rowid")),
              QStringLiteral("a|1|~b|new b|~A|changed|m~c|3|"));

    // Rows missing from the source stay; the path without batch move logs nothing.
    settings.Clear();
    // Clear has removed the rows but kept the columns, so the new row still maps to name, value
    // and meta.
    settings.Add(QStringLiteral("c|33|"));
    // Comparing the line count catches a new log line of any wording.
    const int lines = stLog->Count();
    // The target may be a select too. Despite dmAppend the existing key c is updated, from 3 to
    // 33, and the number of rows stays at 4.
    EXPECT_EQ(
        BatchMerge(settings, &FConn, QStringLiteral("select * from ini"), false, TBatchMoveMode::dmAppend),
        1);
    EXPECT_EQ(stLog->Count(), lines);
    EXPECT_EQ(Sql(QStringLiteral("select value from ini where name = 'c'")), QStringLiteral("33"));
    EXPECT_EQ(Sql(QStringLiteral("select count(*) from ini")), QStringLiteral("4"));
}

// The merge is all or nothing: row "one" is valid and comes first, but must not survive the
// failure of row "two".
TEST_F(StoreSql, FailingMergeChangesNothingAndLogsTheTail)
{
    Sql(QStringLiteral("create table n (k TEXT primary key, v INTEGER not null)"));
    TStringTable rows(QStringLiteral("k|v"));
    rows.Add(QStringLiteral("one|1"));
    rows.Add(QStringLiteral("two|")); // null into a not-null column
    EXPECT_THROW(BatchMerge(rows, &FConn, QStringLiteral("n"), true, TBatchMoveMode::dmAppendUpdate),
                 ESqliteError);
    EXPECT_EQ(Sql(QStringLiteral("select count(*) from n")), QStringLiteral("0"));
    // On failure the log gets a block between two marker lines, with the error and the last source
    // rows. The rows follow each other without a separator, hence "one|1two|".
    EXPECT_TRUE(Logged(QStringLiteral("E >-->-->-->")));
    EXPECT_TRUE(Logged(QStringLiteral("E BatchMerge:")));
    EXPECT_TRUE(Logged(QStringLiteral("E one|1two|")));
    EXPECT_TRUE(Logged(QStringLiteral("E <--<--<--<")));

    // SQLite itself would store the text "zwei" in an INTEGER column, so the merge has to convert
    // the value to the field type and raise the error on its own.
    rows.SetStrings(1, QStringLiteral("two|zwei")); // not an integer
    EXPECT_THROW(BatchMerge(rows, &FConn, QStringLiteral("n"), true, TBatchMoveMode::dmAppendUpdate),
                 EConvertError);
    EXPECT_EQ(Sql(QStringLiteral("select count(*) from n")), QStringLiteral("0"));
}

// Both errors have the same exception type, so the message is compared to see which side lacks its
// columns.
TEST_F(StoreSql, ToMemTableNeedsAStructureOnBothSides)
{
    TMemTable mem;
    TStringTable table(QStringLiteral("name"));
    try {
        ToMemTable(table, mem);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ToMemTable:No structure in MemTable defined."));
    }
    CopyFieldDefs(&FConn, QStringLiteral("ini"), mem);
    // Built without a header, this table has a row but no column names to match with the fields.
    TStringTable bare;
    bare.Add(QStringLiteral("a|b"));
    try {
        ToMemTable(bare, mem);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ToMemTable:No structure in StringTable defined."));
    }
    // Here both sides have a structure, but "colour" has no field in the target. That is an error,
    // not a column to skip.
    TStringTable unknown(QStringLiteral("name|colour"));
    unknown.Add(QStringLiteral("a|red"));
    EXPECT_THROW(ToMemTable(unknown, mem), Exception);
}

// ---------------------------------------------------------------------------
// Text helpers

TEST(StoreSqlText, SqlExtractTableName)
{
    // Each pair holds the input and the expected name. Text that is no select counts as the name
    // itself; a select without a table after "from" gives empty text.
    const QStringList cases[] = {
        {"select a, b from ini where x", "ini"},
        {"SELECT * FROM log", "log"},
        {"ini", "ini"},
        {"select 1", ""},
        {"select * from", ""},
    };
    for (const QStringList& c : cases)
        EXPECT_EQ(SqlExtractTableName(c[0]), c[1]) << c[0].toStdString();
}

TEST_F(StoreSql, SqlParseUidsSharesOneUidPerNumber)
{
    const QString text = SqlParseUids(QStringLiteral("a=:uid0 b=:UID0 c=:uid1 d=:uid10"));
    // The group matches include the quotes, since they are part of the replacement. The 0 at the
    // end is what remains of ":uid10" once ":uid1" is replaced.
    static const QRegularExpression pattern(
        QStringLiteral("^a=('[0-9a-f-]{36}') b=('[0-9a-f-]{36}') c=('[0-9a-f-]{36}') d=('[0-9a-f-]{36}')0$"));
    const QRegularExpressionMatch m = pattern.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_EQ(m.captured(1), m.captured(2));
    EXPECT_NE(m.captured(1), m.captured(3));
    // ":uid1" is replaced inside ":uid10" as well: plain text replacement in rising order.
    EXPECT_EQ(m.captured(3), m.captured(4));

    // The quotes come from the input here: unlike a uid, this value is inserted without quotes of
    // its own.
    const QString last = SqlParseUids(QStringLiteral("x ':DownloadLast' y"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^x 'zelvo_\\d{8}01' y$")).match(last).hasMatch())
        << last.toStdString();
    // Without a number behind it the marker is left as it is.
    EXPECT_EQ(SqlParseUids(QStringLiteral("only :uid")), QStringLiteral("only :uid"));
}

TEST(StoreSqlText, FieldTypesOfDeclaredTypes)
{
    struct
    {
        // Declared type as written in "create table". A column without one counts as a wide
        // string, and a length in brackets shows in the name for text types, but not for
        // DECIMAL(10,2).
        const char* Decl;
        const char* Name;
    } const cases[] = {
        {"TEXT", "WIDE STRING"},
        {"TEXT(10)", "WIDE STRING (10)"},
        {"varchar(40)", "WIDE STRING (40)"},
        {"", "WIDE STRING"},
        {"INTEGER", "INTEGER"},
        {"BIGINT", "LARGEINT"},
        {"SMALLINT", "SMALLINT"},
        {"REAL", "FLOAT"},
        {"DATE", "DATE"},
        {"DATETIME", "DATETIME"},
        {"TIMESTAMP", "TimeStamp"},
        {"BLOB", "BLOB"},
        {"BOOLEAN", "BOOLEAN"},
        {"GUID", "GUID"},
        {"DECIMAL(10,2)", "FMTBcd"},
        {"CLOB", "WideMemo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldtypeToString(FieldDefFromDecl(QStringLiteral("f"), QString::fromUtf8(c.Decl)), true),
                  QString::fromUtf8(c.Name))
            << c.Decl;
    // The last argument decides whether the size is appended.
    EXPECT_EQ(FieldtypeToString(24, 20, true), QStringLiteral("WIDE STRING (20)"));
    EXPECT_EQ(FieldtypeToString(24, 20, false), QStringLiteral("WIDE STRING"));
    EXPECT_EQ(FieldtypeToString(51, 0, true), QStringLiteral("Single"));
    // Codes outside the known range, above or below, give a fixed text instead of an error.
    EXPECT_EQ(FieldtypeToString(52, 0, true), QStringLiteral("UNKNOWN DATA TYPE"));
    EXPECT_EQ(FieldtypeToString(-1, 0, true), QStringLiteral("UNKNOWN DATA TYPE"));
}

} // namespace
