/*
 * Runs UpgradeDatabase on short scripts and checks which sections ran, in which order, and what
 * version the database has afterwards. A script is divided into numbered sections; those above the
 * stored user_version run in rising order, each raising the version when it succeeds, and section
 * 99999 comes last. Lines beginning with "$" are directives that switch parts of a section on or
 * off, stop the upgrade, or ask for work after the section's SQL. Most scripts write their section
 * number into the table "trace", so its content is the record of what ran. Errors inside a section
 * end up in the log and in a dialog, while a malformed script raises an exception.
 */
#include "OrvelDMUtils.h"
#include "OrvelFDUtils.h"
#include "SqliteDb.h"
#include "StoreTestSupport.h"

#include <QRegularExpression>

using namespace zelvo;

namespace {

// Its members are public because the constant Traced, outside the class, calls Script as well.
class StoreUpgrade : public StoreTest
{
public:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A file of its own that starts at version 0, apart from the database of the program.
        FConn.SetParam(QStringLiteral("Database"), Path(QStringLiteral("up.db")));
    }

    // Lines joined with CR LF, as the script resource has them.
    static QString Script(std::initializer_list<const char*> ALines)
    {
        QStringList lines;
        for (const char* line : ALines)
            lines << QString::fromUtf8(line);
        // No line break follows the last line, so a script ends right after its last statement.
        return lines.join(QStringLiteral("\r\n"));
    }
    QString Sql(const QString& ASql) { return ExecSql(&FConn, ASql); }
    // Empty text when the table has no rows, because group_concat then gives null. It fails if the
    // table is missing, so tests that skip section 10001 create it themselves.
    QString Trace() { return Sql(QStringLiteral("select group_concat(n, ',') from trace")); }
    int Version() { return GetUserVersion(&FConn); }

    TSqliteConnection FConn;
};

// Each section leaves its number in the table "trace".
const QString Traced = StoreUpgrade::Script({
    "--//>10001",
    "--//>>>>>>>>>>>>>>>>>>>>>>>",
    "create table if not exists trace (n TEXT);",
    "insert into trace values ('10001');",
    "<->10002",
    "insert into trace values ('10002');",
    "<->10003",
    "insert into trace values ('10003');",
    "<->10004",
    "insert into trace values ('10004');",
    "<->10005",
    "insert into trace values ('10005');",
    "<->10006",
    "--//insert into trace values ('10006');",
    "<->99999 --> Finalization",
    "$IfDef Sqlite",
    "insert into trace values ('99999');",
    "$EndIf Sqlite",
});

TEST_F(StoreUpgrade, NewDatabaseRunsEverySectionThenTheFinalOne)
{
    // The return value lists directives left for the caller; this script has none.
    EXPECT_EQ(UpgradeDatabase(&FConn, Traced), QString());
    EXPECT_EQ(Trace(), QStringLiteral("10001,10002,10003,10004,10005,99999"));
    // The comment-only section 10006 changes nothing but keeps 99999 running.
    EXPECT_EQ(Version(), 10005);
    EXPECT_TRUE(Logged(QStringLiteral("I UpgradeDB:Check")));
    // Versions are written in three parts: 10001 becomes 1.00.01 and 99999 becomes 9.99.99. A new
    // database starts as 0.00.00.
    EXPECT_TRUE(Logged(QStringLiteral("I UpgradeDB:0.00.00->1.00.01 ok.")));
    EXPECT_TRUE(Logged(QStringLiteral("I UpgradeDB:1.00.04->1.00.05 ok.")));
    EXPECT_TRUE(Logged(QStringLiteral("I UpgradeDB:1.00.05->9.99.99 ok.")));
    // A section without a statement is not reported as a step.
    EXPECT_FALSE(Logged(QStringLiteral("1.00.05->1.00.06")));
    EXPECT_TRUE(Logged(QStringLiteral("I UpgradeDB:Check->Elapsed=")));
    EXPECT_TRUE(FDialogs.Texts().isEmpty());
}

// A section runs if its number is above the stored version, so 10003 itself is left out.
TEST_F(StoreUpgrade, DatabaseAt10003RunsOnlyTheNewerSections)
{
    Sql(QStringLiteral("create table trace (n TEXT)"));
    Sql(QStringLiteral("pragma user_version = 10003"));
    UpgradeDatabase(&FConn, Traced);
    EXPECT_EQ(Trace(), QStringLiteral("10004,10005,99999"));
    EXPECT_EQ(Version(), 10005);
}

TEST_F(StoreUpgrade, UpToDateDatabaseRunsOnlyTheFinalSectionWhenSomethingIsAbove)
{
    Sql(QStringLiteral("create table trace (n TEXT)"));
    // Equal to the highest ordinary section, so nothing is left to do and 99999 is not reached
    // either.
    Sql(QStringLiteral("pragma user_version = 10006"));
    UpgradeDatabase(&FConn, Traced);
    EXPECT_EQ(Trace(), QString()); // nothing above 10006: no upgrade, no final section
    // Section 10006 is now above the version. It holds nothing but a comment, yet that is enough
    // for the final section to run. As the version stays at 10005, this happens again at each
    // start.
    Sql(QStringLiteral("pragma user_version = 10005"));
    UpgradeDatabase(&FConn, Traced);
    EXPECT_EQ(Trace(), QStringLiteral("99999"));
}

// Section 10001 succeeds and is kept. Section 10002 inserts its number and then fails, so that
// insert is undone, and neither 10003 nor the final section runs.
TEST_F(StoreUpgrade, FailingStatementRollsItsSectionBackAndKeepsTheVersion)
{
    const QString script = Script({
        "--//>10001",
        "create table trace (n TEXT);",
        "<->10002",
        "insert into trace values ('10002');",
        "insert into nowhere values (1);",
        "<->10003",
        "insert into trace values ('10003');",
        "<->99999",
        "insert into trace values ('99999');",
    });
    UpgradeDatabase(&FConn, script);
    EXPECT_EQ(Version(), 10001);
    EXPECT_EQ(Trace(), QString());
    EXPECT_TRUE(Logged(QStringLiteral("E ExecScript:TotalErrors=1")));
    EXPECT_TRUE(Logged(QStringLiteral("E UpgradeDB:1.00.01->1.00.02 ERROR:SQLite:no such table: nowhere")));
    // This line closes a complete upgrade, so it must be missing after an error.
    EXPECT_FALSE(Logged(QStringLiteral("UpgradeDB:Check->Elapsed")));
    ASSERT_EQ(FDialogs.Shown().size(), 1);
    EXPECT_EQ(FDialogs.Shown().first().Kind, TDialogKind::Error);

    // Once the cause is gone the next start retries the same section.
    Sql(QStringLiteral("create table nowhere (x)"));
    // Starts again at 10002, as the version still says 10001. The trace then holds 10002 once,
    // which shows that the first attempt left nothing behind.
    UpgradeDatabase(&FConn, script);
    EXPECT_EQ(Version(), 10003);
    EXPECT_EQ(Trace(), QStringLiteral("10002,10003,99999"));
}

// The end of a section also ends its last statement, even if a comment follows it. The script has
// no section 99999 and is still complete.
TEST_F(StoreUpgrade, LastStatementNeedsNoSemicolon)
{
    const QString script = Script({
        "--//>10001",
        "create table trace (n TEXT)",
        "<->10002",
        "insert into trace values ('10002')",
        "<->10003",
        "insert into trace values ('10003') --// a comment and still no semicolon",
        "<->10004",
        "insert into trace values ('10004');",
    });
    UpgradeDatabase(&FConn, script);
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'\n').toStdString();
    EXPECT_EQ(Trace(), QStringLiteral("10002,10003,10004"));
    EXPECT_EQ(Version(), 10004);
    EXPECT_TRUE(Logged(QStringLiteral("I UpgradeDB:1.00.02->1.00.03 ok.")));
}

// The insert stands before "$Exit" and still does not run, because the directives of a section are
// worked through before its SQL. The version therefore stays at 10001.
TEST_F(StoreUpgrade, ExitStopsBeforeTheSectionsSqlAndSkipsTheFinalSection)
{
    const QString script = Script({
        "--//>10001",
        "create table trace (n TEXT);",
        "<->10002",
        "insert into trace values ('10002');",
        "$Exit",
        "<->10003",
        "insert into trace values ('10003');",
        "<->99999",
        "insert into trace values ('99999');",
    });
    // A wanted stop is no error: no text is returned and no dialog appears, but the closing log
    // line is missing.
    EXPECT_EQ(UpgradeDatabase(&FConn, script), QString());
    EXPECT_EQ(Version(), 10001);
    EXPECT_EQ(Trace(), QString());
    EXPECT_FALSE(Logged(QStringLiteral("UpgradeDB:Check->Elapsed")));
    EXPECT_TRUE(FDialogs.Texts().isEmpty());
}

TEST_F(StoreUpgrade, BlockErrorsEndTheUpgradeBeforeTheSectionRuns)
{
    struct
    {
        // Block1 and Block2 go around the insert of section 10002. In the third case two blocks
        // stay open and the message names both, in the order in which they were opened.
        const char* Block1;
        const char* Block2;
        const char* Error;
    } const cases[] = {
        {"$IfDef Sqlite", "$EndIf Foo", "UpgradeDB:Invalid Endif: EndIf Foo"},
        {"$IfDef Sqlite", "-- no end", "UpgradeDB:Endif missing: Sqlite"},
        {"$IfDef Devel", "$IfDef Live", "UpgradeDB:Endif missing: Devel,Live"},
    };
    for (const auto& c : cases) {
        // Each case needs a database at version 0 without the table, because its section 10001
        // creates "trace" again.
        Sql(QStringLiteral("drop table if exists trace"));
        Sql(QStringLiteral("pragma user_version = 0"));
        UpgradeDatabase(&FConn, Script({"--//>10001", "create table trace (n TEXT);", "<->10002", c.Block1,
                                        "insert into trace values ('10002');", c.Block2, "<->10003",
                                        "insert into trace values ('10003');"}));
        // The sound section before the faulty one is kept.
        EXPECT_EQ(Version(), 10001) << c.Error;
        EXPECT_EQ(Trace(), QString()) << c.Error;
        EXPECT_TRUE(
            Logged(QStringLiteral("E UpgradeDB:1.00.01->1.00.02 ERROR:") + QString::fromUtf8(c.Error)))
            << c.Error;
    }
}

TEST_F(StoreUpgrade, DirectivesMayHideBehindCommentMarks)
{
    // In front of a "$" the comment marks and blanks are ignored, so a directive can stand in a
    // script that other tools read as plain SQL.
    for (const char* prefix : {"", "-- ", "--//", " // "}) {
        const QString p = QString::fromUtf8(prefix);
        Sql(QStringLiteral("drop table if exists trace"));
        Sql(QStringLiteral("pragma user_version = 0"));
        // Sqlite is defined, so "in" is inserted. Devel is not, so "devel" is skipped. The report
        // directive ends at its second "$", which cuts off " trailing" and leaves "Report=a=b".
        const QString result = UpgradeDatabase(
            &FConn,
            Script({"--//>10001", "create table trace (n TEXT);"}) + QStringLiteral("\r\n") + p +
                QStringLiteral("$IfDef Sqlite\r\n") + QStringLiteral("insert into trace values ('in');\r\n") +
                p + QStringLiteral("$IfDef Devel\r\n") +
                QStringLiteral("insert into trace values ('devel');\r\n") + p +
                QStringLiteral("$EndIf Sqlite\r\n") + // closes Sqlite although Devel opened later
                p + QStringLiteral("$EndIf Devel\r\n") + p + QStringLiteral("$Report=a=b$ trailing\r\n"));
        EXPECT_EQ(Trace(), QStringLiteral("in")) << prefix;
        EXPECT_EQ(result, QStringLiteral("Report=a=b")) << prefix;
    }
}

TEST_F(StoreUpgrade, DirVariablesDefineSymbolsAndCommandsRunAfterTheScript)
{
    // A variable with the prefix Dir defines the symbol named by the rest: "yes" switches Devel
    // on, while "0" leaves Live undefined, so "$Other" is skipped.
    SetVar(QStringLiteral("DirDevel"), QStringLiteral("yes"));
    SetVar(QStringLiteral("DirLive"), QStringLiteral("0"));
    Sql(QStringLiteral("create table keep (x)"));
    Sql(QStringLiteral("insert into keep values (1)"));
    const QString result = UpgradeDatabase(&FConn, Script({
                                                       "--//>10001",
                                                       "$IfDef Devel",
                                                       "create table trace (n TEXT);",
                                                       "insert into trace values ('devel');",
                                                       "$DeleteTables=keep,,trace",
                                                       "$GenerateData",
                                                       "$EndIf Devel",
                                                       "$IfDef Live",
                                                       "$Other",
                                                       "$EndIf Live",
                                                       "$Second",
                                                   }));
    // Directives the upgrade does not carry out itself are returned in script order, joined with
    // "|". DeleteTables is missing because it has been carried out.
    EXPECT_EQ(result, QStringLiteral("GenerateData|Second"));
    // The directive ran after the section's script: both tables are empty.
    EXPECT_EQ(Sql(QStringLiteral("select (select count(*) from keep) + (select count(*) from trace)")),
              QStringLiteral("0"));
    const QStringList lines = LogLines();
    // The active symbol is logged right after the start line, so the two are checked by position
    // and not just by presence.
    const int check = lines.indexOf(QRegularExpression(QStringLiteral(".* I UpgradeDB:Check$")));
    ASSERT_GE(check, 0);
    EXPECT_TRUE(lines.at(check + 1).endsWith(QLatin1String(" I UpgradeDB:DirDevel")));
    EXPECT_TRUE(Logged(QStringLiteral("I UpgradeDB:DeleteTables=keep,,trace")));
}

TEST_F(StoreUpgrade, TableLoadFromResourceMergesByKey)
{
    Sql(QStringLiteral("create table kinds (id INTEGER primary key, name TEXT)"));
    Sql(QStringLiteral("insert into kinds values (2, 'alt'), (3, 'drei')"));
    // The resource brings the keys 1 and 2: 1 is inserted, 2 changes from "alt" to "zwei", and 3
    // stays because it is missing from the source.
    UpgradeDatabase(&FConn, Script({"--//>10001", "$TableLoadFromResource=kinds", "select 1;"}));
    EXPECT_EQ(Sql(QStringLiteral("select group_concat(id || '=' || name) from kinds")),
              QStringLiteral("1=eins,2=zwei,3=drei"));
    EXPECT_TRUE(Logged(QStringLiteral("I BatchMerge kinds:Processed=2;Inserted=1;Updated=1;Deleted=0")));

    // A missing resource ends the upgrade with an error; the section's script has run.
    UpgradeDatabase(&FConn, Script({"--//>10002", "select 2;", "$TableLoadFromResource=nothing"}));
    // The load comes after the section is finished, so the version is already 10002 when it fails.
    // That is why the log gives 1.00.02 on both sides, and why the section is not repeated at the
    // next start.
    EXPECT_EQ(Version(), 10002);
    EXPECT_TRUE(Logged(QStringLiteral("E UpgradeDB:1.00.02->1.00.02 ERROR:")));
    EXPECT_EQ(FDialogs.Shown().size(), 1);
}

TEST_F(StoreUpgrade, ABadSectionNumberLeavesTheUpgrade)
{
    // A number that cannot be read is a fault in the script itself, so it is raised to the caller
    // and not shown in a dialog. Section 10001 has run by then and its version stays.
    EXPECT_THROW(UpgradeDatabase(&FConn, Script({"--//>10001", "select 1;", "<->1000x", "select 2;"})),
                 EAssertionFailed);
    EXPECT_EQ(Version(), 10001);
    // An empty script and a missing connection are refused in the same way.
    EXPECT_THROW(UpgradeDatabase(&FConn, QString()), EAssertionFailed);
    EXPECT_THROW(UpgradeDatabase(nullptr, QStringLiteral("--//>10001")), EAssertionFailed);
}

TEST_F(StoreUpgrade, ProgramScriptKeepsItsBytes)
{
    QFile file(QStringLiteral(":/initdbsql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The resource must begin with the UTF-8 byte order mark, directly followed by the first
    // section mark.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF--//>10001\r\n"));
    // Equal counts mean that no line ends with a bare LF. A tool that converts line ends in the
    // source tree would fail here.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    EXPECT_TRUE(bytes.contains("<->99999 --> Finalization-Section:"));
}

} // namespace
