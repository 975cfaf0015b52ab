#include "DataModuleU.h"
#include "OrvelDMUtils.h"
#include "OrvelFDUtils.h"
#include "SqliteDb.h"
#include "StoreTestSupport.h"
#include "TestMounts.h"

#include <QDir>
#include <QRegularExpression>

using namespace zelvo;
using zelvo::test::TTestMount;

namespace {

class StoreDataModule : public StoreTest
{
protected:
    void TearDown() override
    {
        // The module goes first because its end still saves to the database, which needs what
        // StoreTest set up. Tests that already ended their run come through here again, so Fan has
        // to accept Dm a second time.
        Fan(Dm);
        StoreTest::TearDown();
    }

    QString DbName() const { return Path(QStringLiteral("database.db")); }

    // One run of the program as far as the database is concerned.
    void StartDm()
    {
        // Two steps with different duties: the constructor already deals with a file that has to
        // be deleted, and Init opens the database and throws ESqliteError when it cannot.
        Dm = new TDm();
        Dm->Init();
    }

    // Reads the database file with a connection of its own.
    QString Query(const QString& ASql)
    {
        // Lives for one call, so it holds no lock when the module saves next. It sees committed
        // data, not the module's open transaction.
        TSqliteConnection conn;
        conn.SetParam(QStringLiteral("Database"), DbName());
        return ExecSql(&conn, ASql);
    }

    // The log table's texts in the order they were stored.
    QStringList StoredLog()
    {
        return Query(QStringLiteral(
                         "select group_concat(text, '~') from (select text from log order by rowid)"))
            .split(QLatin1Char('~'));
    }
};

TEST_F(StoreDataModule, FirstStartBuildsTheDatabaseAndLaterStartsRunNoSection)
{
    StartDm();
    EXPECT_TRUE(Logged(QStringLiteral("I Sqlite-DB ") + DbName() + QStringLiteral(" does not exist.")));
    EXPECT_EQ(Dm->GetDatabaseVersionStr(), QStringLiteral("1.0.13"));
    EXPECT_EQ(DefaultVersion, 10013);
    EXPECT_TRUE(Logged(QStringLiteral("I dmSqlite.Init:Version=1.0.13")));
    EXPECT_TRUE(Logged(QStringLiteral("I DMInit:Version=1.00.13")));
    EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join('\n').toStdString();

    EXPECT_EQ(
        Query(QStringLiteral("select group_concat(name, ',') from (select name from sqlite_master where "
                             "type = 'table' order by name)")),
        QStringLiteral("ini,log,sales_journal,sales_reprint,shift,version_info"));
    const QString uid = GetIni(QStringLiteral("app.serial.uid"), QString());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
            .match(uid)
            .hasMatch())
        << uid.toStdString();
    EXPECT_EQ(GetIni(QStringLiteral("app.rest.protocol"), QString()), QStringLiteral("https"));
    EXPECT_EQ(GetIni(QStringLiteral("app.version"), QString()), QStringLiteral("10013"));
    EXPECT_FALSE(GetIni(QStringLiteral("database.upgrade.last"), QString()).isEmpty());
    EXPECT_EQ(GetIniInt(QStringLiteral("app.left"), 0), 0);

    ASSERT_NE(stVersionInfo, nullptr);
    ASSERT_EQ(stVersionInfo->Count(), 11);
    EXPECT_EQ(stVersionInfo->GetStrings(0), QStringLiteral("1.0.5 - Neu: Version-Info"));
    EXPECT_EQ(stVersionInfo->GetStrings(2),
              QStringLiteral("1.0.5 - Behoben: Zusätzliche Meldung bei Programmende nach Fehlermeldung "
                             "\"Keine Verbindung zum Server\""));

    // "app.version" changed during the start and reaches the table with the end of the run.
    Fan(Dm);
    EXPECT_EQ(Query(QStringLiteral("select value from ini where name = 'app.version'")),
              QStringLiteral("10013"));

    Restart();
    StartDm();
    EXPECT_TRUE(Logged(QStringLiteral("I Sqlite-DB ") + DbName() + QStringLiteral(" exists.")));
    // Only this run's lines count: the log starts with the tail of the history.
    const QStringList lines = LogLines();
    const QStringList run = lines.mid(lines.lastIndexOf(QRegularExpression(QStringLiteral(".* I =+$"))));
    // Every section is below the version now, so the final one has nothing to follow.
    EXPECT_EQ(run.filter(QStringLiteral(" ok.")), QStringList());
    EXPECT_EQ(GetIni(QStringLiteral("app.serial.uid"), QString()), uid);
    EXPECT_FALSE(stIni->HasChanged());
}

TEST_F(StoreDataModule, EachLineOfARunIsStoredOnceStartingWithTheSeparator)
{
    const QString separator(40, QLatin1Char('='));
    StartDm();
    LogI(QStringLiteral("first run line"));
    // Enough lines for the save to need more than one insert statement.
    for (int i = 0; i < 250; ++i)
        LogI(QStringLiteral("line ") + QString::number(i));
    Dm->SaveData(true);
    LogI(QStringLiteral("after the save"));
    const QStringList run1 = LogLines();
    Fan(Dm);

    const QStringList stored = StoredLog();
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_TRUE(stored.first().endsWith(QLatin1String(" I ") + separator));
    const int from = run1.indexOf(stored.first());
    ASSERT_GE(from, 0);
    // Everything of the run from the separator on, in order, each line once.
    EXPECT_EQ(stored.mid(0, run1.size() - from), run1.mid(from));
    EXPECT_EQ(stored.count(stored.first()), 1);
    EXPECT_EQ(stored.filter(QStringLiteral("first run line")).size(), 1);
    EXPECT_EQ(stored.filter(QStringLiteral("after the save")).size(), 1);

    // The next run shows the tail of the history above its own separator and
    // stores only its own lines.
    Restart();
    StartDm();
    const QStringList run2 = LogLines();
    const int sep2 = run2.lastIndexOf(QRegularExpression(QStringLiteral(".* I =+$")));
    ASSERT_GT(sep2, 0);
    EXPECT_EQ(run2.at(sep2 - 1), stored.last());
    Fan(Dm);
    // Two lines may share text and millisecond, so the run's lines are compared in order.
    const QStringList all = StoredLog();
    EXPECT_EQ(all.mid(0, stored.size()), stored);
    EXPECT_EQ(all.mid(stored.size(), run2.size() - sep2), run2.mid(sep2));
    EXPECT_EQ(Query(QStringLiteral("select count(*) from log where text like '% I ' || '") + separator +
                    QStringLiteral("'")),
              QStringLiteral("2"));
}

TEST_F(StoreDataModule, SettingsReachTheDatabaseOnlyThroughTheSave)
{
    StartDm();
    SetIni(QStringLiteral("app.top"), 120);                                // no row yet: added
    SetIni(QStringLiteral("proxy.Host"), QStringLiteral("proxy.example")); // found as "proxy.host"
    EXPECT_TRUE(stIni->HasChanged());
    // Read from the file while the change is pending: the new value is still in memory alone.
    EXPECT_EQ(Query(QStringLiteral("select count(*) from ini where name = 'app.top'")), QStringLiteral("0"));

    Dm->SaveData(false);
    EXPECT_FALSE(stIni->HasChanged());
    EXPECT_EQ(Query(QStringLiteral("select value from ini where name = 'app.top'")), QStringLiteral("120"));
    // The lower-case name finds the new value, so the save updated the existing row although
    // SetIni was given another spelling.
    EXPECT_EQ(Query(QStringLiteral("select value from ini where name = 'proxy.host'")),
              QStringLiteral("proxy.example"));
    EXPECT_EQ(Query(QStringLiteral("select meta from ini where name = 'app.serial.uid'")),
              QStringLiteral("readonly=1"));

    // A row gone from memory stays in the table.
    stIni->Delete(stIni->IndexOfByColumn(QStringLiteral("name"), QStringLiteral("app.top")));
    // The save works from the rows in memory and deletes nothing in the table for a row that is
    // missing there.
    Dm->SaveData(false);
    EXPECT_EQ(Query(QStringLiteral("select value from ini where name = 'app.top'")), QStringLiteral("120"));
}

TEST_F(StoreDataModule, FailingSaveKeepsTheChangeFlagAndTheLogMarker)
{
    StartDm();
    // Clears what the start left pending, so the next save has just the setting and the new log
    // line to deal with.
    Dm->SaveData(true);
    SetIni(QStringLiteral("report.preview"), false);
    LogI(QStringLiteral("line to keep"));
    // The tag marks how far the log has been stored. It may move on only after the lines have
    // reached the table.
    const int marker = stLog->Tag();
    {
        TSqliteConnection other;
        other.SetParam(QStringLiteral("Database"), DbName());
        // Triggers are part of the database file, so they also stop the module's own connection.
        // The one on ini fires on update, which fits because report.preview already has a row.
        other.Exec(QStringLiteral("create trigger no_ini before update on ini begin select raise(abort, 'ini "
                                  "refused'); end;"
                                  "create trigger no_log before insert on log begin select raise(abort, 'log "
                                  "refused'); end;"));
    }
    // The failure does not leave SaveData as an exception. It shows in the log and in the change
    // flag that stays set.
    Dm->SaveData(true);
    EXPECT_TRUE(stIni->HasChanged());
    EXPECT_TRUE(Logged(QStringLiteral("I SysLogFile >>> Exception SaveData:SQLite:ini refused")));
    // The guard variable must be cleared on the failure path too, or it would turn away the later
    // saves.
    EXPECT_TRUE(GetVar(GetTempName(QStringLiteral("SaveData"))).isEmpty());

    Query(QStringLiteral("drop trigger no_ini"));
    Dm->SaveData(true); // the settings go now, the log still fails
    // Settings and log succeed or fail separately: the refused log does not take back the settings
    // just written.
    EXPECT_FALSE(stIni->HasChanged());
    EXPECT_EQ(Query(QStringLiteral("select value from ini where name = 'report.preview'")),
              QStringLiteral("0"));
    EXPECT_TRUE(Logged(QStringLiteral("I SysLogFile >>> Exception SaveData:SQLite:log refused")));
    EXPECT_EQ(stLog->Tag(), marker);

    Query(QStringLiteral("drop trigger no_log"));
    Dm->SaveData(true);
    // The line failed before and is written now, once, because the marker had stayed in front of
    // it.
    EXPECT_EQ(Query(QStringLiteral("select count(*) from log where text like '% I line to keep'")),
              QStringLiteral("1"));
    EXPECT_GT(stLog->Tag(), marker);
}

// The database on a file system that fills up: the save fails and says so in the log, the
// settings stay changed in memory, the file stays whole, and once there is room again the next
// save writes everything.
TEST_F(StoreDataModule, FullFileSystemFailsTheSaveAndLosesNothing)
{
    const QString folder = Path(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TTestMount mount = TTestMount::Small(folder, 256);
    // Without the right to mount, the test is skipped and not failed.
    if (!mount.Ok())
        GTEST_SKIP() << mount.Error().toStdString();
    // The program now lives on the small mount and its documents stay outside it. DbName() still
    // names the usual folder, hence the query helper of its own below.
    zelvo::SetProgramLocation({folder + QStringLiteral("/zelvo"), DocPath(QString()), QStringList()});
    Restart();
    const QString database = folder + QStringLiteral("/database.db");
    const auto query = [&](const QString& ASql) {
        TSqliteConnection conn;
        conn.SetParam(QStringLiteral("Database"), database);
        return ExecSql(&conn, ASql);
    };
    StartDm();
    // Stores the starting state while there is room. The old value expected after the failed save
    // comes from here.
    Dm->SaveData(true);

    QFile filler(folder + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // Writes blocks until the disk is full. The flush matters because QFile buffers, and a write
    // alone could succeed with no room left.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();

    SetIni(QStringLiteral("report.preview"), false);
    // 300 lines of more than 100 characters are over 30,000 characters, so the save has to make
    // the database file grow.
    for (int i = 0; i < 300; ++i)
        LogI(QStringLiteral("line to keep %1 ").arg(i) + QString(100, u'.'));
    Dm->SaveData(true);
    EXPECT_TRUE(Logged(QStringLiteral("I SysLogFile >>> Exception SaveData:SQLite:database or disk is full")))
        << LogLines().mid(LogLines().size() - 5).join(u'\n').toStdString();
    EXPECT_TRUE(stIni->HasChanged());
    EXPECT_EQ(query(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    // The old value is still there, so nothing of the failed save remained in the file.
    EXPECT_EQ(query(QStringLiteral("select value from ini where name = 'report.preview'")),
              QStringLiteral("1"));

    ASSERT_TRUE(QFile::remove(filler.fileName()));
    Dm->SaveData(true);
    EXPECT_FALSE(stIni->HasChanged());
    EXPECT_EQ(query(QStringLiteral("select value from ini where name = 'report.preview'")),
              QStringLiteral("0"));
    // The last of the 300 lines is there exactly once, neither lost by the failure nor doubled by
    // the repeat.
    EXPECT_EQ(query(QStringLiteral("select count(*) from log where text like '% I line to keep 299 %'")),
              QStringLiteral("1"));
    // The mount is a local object and ends before TearDown runs, so the module has to let go of
    // its database here.
    Fan(Dm);
}

TEST_F(StoreDataModule, SaveGuardTurnsAwayASecondSave)
{
    StartDm();
    SetIni(QStringLiteral("app.width"), 800);
    // SaveData uses this temporary variable as its guard, so setting it by hand looks like a save
    // in progress.
    SetTempVar(QStringLiteral("SaveData"), QStringLiteral("1")); // a save is running
    Dm->SaveData(true);
    EXPECT_TRUE(stIni->HasChanged());
    // No row yet, so the query gives an empty text. The save that was turned away wrote nothing
    // and kept the change flag.
    EXPECT_EQ(Query(QStringLiteral("select value from ini where name = 'app.width'")), QString());
    ClearVar(GetTempName(QStringLiteral("SaveData")));
    Dm->SaveData(true);
    EXPECT_EQ(Query(QStringLiteral("select value from ini where name = 'app.width'")), QStringLiteral("800"));
}

TEST_F(StoreDataModule, ZeroByteFileIsRebuilt)
{
    WriteFile(DbName(), QByteArray());
    WriteFile(DbName() + QStringLiteral("-journal"), QByteArray("stale"));
    StartDm();
    EXPECT_TRUE(Logged(QStringLiteral("I Sqlite-DB ") + DbName() + QStringLiteral(" deleted.")));
    EXPECT_EQ(Dm->GetDatabaseVersionStr(), QStringLiteral("1.0.13"));
    EXPECT_FALSE(QFile::exists(DbName() + QStringLiteral("-journal")));
}

TEST_F(StoreDataModule, CreateDBOnStartupIsHonouredOnlyWhenTheFileExists)
{
    const QByteArray request = "before\r\nCreateDBOnStartup=1\r\nafter\r\n";
    // Without a database the request stays and joins the log.
    WriteFile(DocPath(QStringLiteral("stlogfile.txt")), request);
    Restart();
    StartDm();
    EXPECT_FALSE(Logged(QStringLiteral(" deleted.")));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("CreateDBOnStartup=1")));
    // A value that differs from the default, stored by the end of this run. Its return to 0 below
    // proves that the database is new.
    SetIni(QStringLiteral("app.left"), 5);
    Fan(Dm);

    // With both files the database is built anew and the request is dropped.
    Restart();
    // The request is not written again: this start finds the one that the first run left in place.
    StartDm();
    EXPECT_TRUE(Logged(QStringLiteral("I Sqlite-DB ") + DbName() + QStringLiteral(" deleted.")));
    EXPECT_FALSE(LogLines().contains(QStringLiteral("CreateDBOnStartup=1")));
    // The request line alone is taken out. Its neighbours still join the log.
    EXPECT_TRUE(LogLines().contains(QStringLiteral("before")));
    EXPECT_EQ(GetIniInt(QStringLiteral("app.left"), 0), 0);
    EXPECT_EQ(Query(QStringLiteral("select count(*) from log where text like '%CreateDBOnStartup%'")),
              QStringLiteral("0"));
}

TEST_F(StoreDataModule, UndeletableFileIsReportedAndKept)
{
    QDir().mkpath(DbName()); // a folder in place of the file cannot be removed as a file
    WriteFile(DocPath(QStringLiteral("stlogfile.txt")), "CreateDBOnStartup=1\r\n");
    Restart();
    // Constructed without Init, because the warning must be there before the database is opened.
    Dm = new TDm();
    ASSERT_EQ(FDialogs.Shown().size(), 1);
    EXPECT_EQ(FDialogs.Shown().first().Kind, TDialogKind::Warning);
    EXPECT_EQ(FDialogs.Texts().first(), DbName() + QStringLiteral(" could not be deleted."));
    // Opening it then fails with a clear error instead of going on silently.
    EXPECT_THROW(Dm->Init(), ESqliteError);
}

TEST_F(StoreDataModule, UnusableDatabaseFailsInitWithAClearError)
{
    WriteFile(DbName(), QByteArray(2048, '#'));
    Dm = new TDm();
    try {
        Dm->Init();
        FAIL() << "a foreign file was taken as the database";
    } catch (const ESqliteError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("not a database")));
    }
    Fan(Dm); // the end of the run logs the failed save and loses nothing else
    EXPECT_TRUE(Logged(QStringLiteral("SysLogFile >>> Exception SaveData:")));
    {
        // Closed before the file goes: Windows deletes no file that is open.
        QFile file(DbName());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(2048, '#'));
    }

    // Another process holding the write lock beyond the busy timeout.
    ASSERT_TRUE(QFile::remove(DbName()));
    TSqliteConnection holder;
    holder.SetParam(QStringLiteral("Database"), DbName());
    holder.Exec(QStringLiteral("create table x (y); begin exclusive; insert into x values (1);"));
    Dm = new TDm();
    Dm->connSqlite()->SetParam(QStringLiteral("BusyTimeout"), QStringLiteral("50"));
    EXPECT_THROW(Dm->Init(), ESqliteError);
    holder.Exec(QStringLiteral("rollback"));
}

TEST(StoreVersionText, LongAndShortForms)
{
    // The last four digits form two pairs: 10005 gives 1, 00 and 05. The short form drops leading
    // zeros, so 1.00.05 becomes 1.0.5 and 1.00.10 becomes 1.0.10. Zero is the exception and stays
    // 0.00.00 in both forms.
    struct
    {
        const char* Value;
        const char* Long;
        const char* Short;
    } const cases[] = {
        {"10005", "1.00.05", "1.0.5"}, {"10010", "1.00.10", "1.0.10"},  {"99999", "9.99.99", "9.99.99"},
        {"0", "0.00.00", "0.00.00"},   {"00000", "0.00.00", "0.00.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetVersionStr(QString::fromUtf8(c.Value)), QString::fromUtf8(c.Long)) << c.Value;
        EXPECT_EQ(GetShortVersionStr(QString::fromUtf8(c.Value)), QString::fromUtf8(c.Short)) << c.Value;
    }
    // A single digit other than zero has no short form and gives question marks instead of an
    // exception.
    EXPECT_EQ(GetShortVersionStr(QStringLiteral("5")), QStringLiteral("?.??.??"));
    EXPECT_EQ(GetVersionStr(10005), QStringLiteral("1.00.05"));
    // A text that already has dots is refused by an assertion, and so is an empty one for the
    // short form.
    EXPECT_THROW(GetVersionStr(QStringLiteral("1.0.5")), EAssertionFailed);
    EXPECT_THROW(GetShortVersionStr(QString()), EAssertionFailed);
}

} // namespace
