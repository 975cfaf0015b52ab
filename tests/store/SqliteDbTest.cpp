/*
 * Checks the SQLite layer against real files: opening, scripts, transactions and bound parameters.
 * A connection gets its parameters through SetParam before Open, and failures arrive as
 * ESqliteError with SQLite's result code and a message. Most results are read back as text through
 * ExecSql on the same connection. The failure tests prepare a foreign, locked or unwritable target
 * first and expect Open itself to throw, not the first statement after it.
 */
#include "SqliteDb.h"

#include "OrvelFDUtils.h"
#include "StoreTestSupport.h"
#include "TestMounts.h"

#include <QDir>
#include <QFile>
#include <optional>
#include <sqlite3.h>

using namespace zelvo;
using zelvo::test::TTestMount;

namespace {

class StoreSqlite : public StoreTest
{
protected:
    // The connection belongs to the test and closes with its scope. Tests that expect Open to fail
    // set the parameters themselves.
    void Open(TSqliteConnection& AConn, const QString& AName)
    {
        AConn.SetParam(QStringLiteral("Database"), Path(AName));
        AConn.Open();
    }
};

TEST_F(StoreSqlite, OpenAppliesTheProgramsConnectionSettings)
{
    TSqliteConnection conn;
    Open(conn, QStringLiteral("a.db"));
    // SQLite keeps these settings for each connection and not in the file, so every Open has to
    // apply them again.
    EXPECT_EQ(ExecSql(&conn, QStringLiteral("pragma synchronous")), QStringLiteral("2")); // full
    EXPECT_EQ(ExecSql(&conn, QStringLiteral("pragma temp_store")), QStringLiteral("2"));  // memory
    EXPECT_EQ(ExecSql(&conn, QStringLiteral("pragma busy_timeout")), QStringLiteral("20000"));
    EXPECT_EQ(ExecSql(&conn, QStringLiteral("pragma locking_mode")), QStringLiteral("normal"));
}

TEST_F(StoreSqlite, ScriptIsAllOrNothing)
{
    TSqliteConnection conn;
    Open(conn, QStringLiteral("a.db"));
    conn.Exec(QStringLiteral("create table t (x integer primary key)"));

    // The third statement breaks the key: the first two must not survive.
    EXPECT_THROW(RunScript(conn, QStringLiteral("insert into t values (1);\r\ncreate table u (y);\r\n"
                                                "insert into t values (1);\r\ninsert into t values (2);")),
                 ESqliteError);
    // A transaction left open after the error would silently take in the statements that follow.
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_EQ(ExecSql(&conn, QStringLiteral("select count(*) from t")), QStringLiteral("0"));
    // SQLite rolls back schema changes too, so the table made by the second statement is gone with
    // the row.
    EXPECT_EQ(ExecSql(&conn, QStringLiteral("select count(*) from sqlite_master where name = 'u'")),
              QStringLiteral("0"));

    // The result is the number of statements run. The comments, including the one after the last
    // statement, add nothing to it.
    EXPECT_EQ(RunScript(conn, QStringLiteral("insert into t values (1); -- a comment\r\n"
                                             "insert into t values (2); --// trailing\r\n")),
              2);
    EXPECT_EQ(ExecSql(&conn, QStringLiteral("select count(*) from t")), QStringLiteral("2"));
}

TEST_F(StoreSqlite, NestedTransactionRollsBackOnlyItsOwnPart)
{
    TSqliteConnection conn;
    Open(conn, QStringLiteral("a.db"));
    conn.Exec(QStringLiteral("create table t (x integer primary key)"));
    TSqliteTransaction outer(conn);
    conn.Exec(QStringLiteral("insert into t values (1)"));
    // SQLite accepts no begin inside an open transaction, so the script has to nest within the
    // outer one. Its second insert clashes with the row 1 of the outer transaction. Row 2 is
    // undone, while row 1 stays for the commit.
    EXPECT_THROW(RunScript(conn, QStringLiteral("insert into t values (2); insert into t values (1);")),
                 ESqliteError);
    outer.Commit();
    EXPECT_EQ(ExecSql(&conn, QStringLiteral("select group_concat(x) from t")), QStringLiteral("1"));
}

TEST_F(StoreSqlite, ForeignFileFailsAtOpenWithAClearMessage)
{
    // The file must have content, because SQLite takes an empty file as a new database.
    WriteFile(Path(QStringLiteral("bad.db")), QByteArray(4096, 'x'));
    TSqliteConnection conn;
    conn.SetParam(QStringLiteral("Database"), Path(QStringLiteral("bad.db")));
    try {
        // SQLite by itself reads the file only when a statement needs it, so Open must touch the
        // content to fail here.
        conn.Open();
        FAIL() << "opened a file that is no database";
    } catch (const ESqliteError& e) {
        EXPECT_EQ(e.code(), SQLITE_NOTADB);
        EXPECT_TRUE(e.message().contains(QLatin1String("bad.db")));
        EXPECT_TRUE(e.message().contains(QLatin1String("not a database")));
    }
    EXPECT_FALSE(conn.IsOpen());
    // Nothing was written over the file.
    QFile file(Path(QStringLiteral("bad.db")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(4096, 'x'));
}

TEST_F(StoreSqlite, FileLockedByAnotherConnectionFailsAfterTheBusyTimeout)
{
    TSqliteConnection holder;
    Open(holder, QStringLiteral("locked.db"));
    holder.Exec(QStringLiteral("create table t (x)"));
    // An exclusive lock keeps out readers as well, so the other connection cannot even read the
    // file.
    holder.Exec(QStringLiteral("begin exclusive"));
    holder.Exec(QStringLiteral("insert into t values (1)"));

    TSqliteConnection conn;
    // In milliseconds. With the program's own 20000 the test would wait twenty seconds for the
    // error.
    conn.SetParam(QStringLiteral("BusyTimeout"), QStringLiteral("50"));
    conn.SetParam(QStringLiteral("Database"), Path(QStringLiteral("locked.db")));
    try {
        conn.Open();
        FAIL() << "opened a file locked by another connection";
    } catch (const ESqliteError& e) {
        EXPECT_EQ(e.code(), SQLITE_BUSY);
        EXPECT_TRUE(e.message().contains(QLatin1String("locked")));
    }
    holder.Exec(QStringLiteral("commit"));
    // A failed Open leaves the connection usable: the same object opens with the parameters it
    // already has, once the lock is gone.
    conn.Open();
    EXPECT_EQ(ExecSql(&conn, QStringLiteral("select count(*) from t")), QStringLiteral("1"));
}

TEST_F(StoreSqlite, ReadOnlyFolderFailsAtOpen)
{
    QDir().mkpath(Path(QStringLiteral("ro")));
    // The execute right stays so that the folder can still be entered; only creating files in it
    // is refused.
    QFile::setPermissions(Path(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner);
    // File permissions do not bind root; a read-only mount does.
    std::optional<TTestMount> mount;
    if (zelvo::test::PermissionsDoNotBind()) {
        // The mount is held outside this block because it has to last until Open has been tried.
        mount.emplace(TTestMount::ReadOnly(Path(QStringLiteral("ro"))));
        if (!mount->Ok())
            GTEST_SKIP() << mount->Error().toStdString();
    }
    TSqliteConnection conn;
    // The database does not exist yet, so Open would have to create it in the folder.
    conn.SetParam(QStringLiteral("Database"), Path(QStringLiteral("ro/database.db")));
    EXPECT_THROW(conn.Open(), ESqliteError);
    QFile::setPermissions(Path(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(StoreSqlite, ParametersBindByNameWithoutRegardToCase)
{
    TSqliteConnection conn;
    Open(conn, QStringLiteral("a.db"));
    TSqliteStatement statement(conn, QStringLiteral("select :PAR1 || :par2"));
    // Parameter numbers start at 1, which leaves 0 for a name that is not in the statement.
    // Columns are counted from 0.
    EXPECT_EQ(statement.ParamIndex(QStringLiteral("par1")), 1);
    EXPECT_EQ(statement.ParamIndex(QStringLiteral("Par2")), 2);
    EXPECT_EQ(statement.ParamIndex(QStringLiteral("par3")), 0);
    // Bound text is a value and never parsed as SQL, so the quote and the drop come back as plain
    // characters.
    statement.BindText(1, QStringLiteral("a'; drop table x; --"));
    statement.BindText(2, QStringLiteral("ü"));
    ASSERT_TRUE(statement.Step());
    EXPECT_EQ(statement.ColumnText(0), QStringLiteral("a'; drop table x; --ü"));
}

} // namespace
