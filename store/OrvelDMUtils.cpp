/*
 * Prepares the program's connection, brings the database to its current state at start-up and
 * formats version numbers. ConfigConn must run first: it may delete the old file and registers the
 * connection in GSqliteConn, which GetConn then opens and hands out. DMInit follows with the
 * upgrade, the settings and the log history, in that order, because the later steps read tables
 * that the upgrade script may create.
 */
#include "OrvelDMUtils.h"

#include "OrvelClasses.h"
#include "OrvelDMSqlite.h"
#include "OrvelFDUtils.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "SqliteDb.h"

#include <QFile>
#include <QFileInfo>

namespace zelvo {

TThreadStringTable* stRestIni = nullptr;
int DefaultVersion = 0;

void ClearHasChanged()
{
    if (stIni)
        stIni->SetHasChanged(false);
}

// ---------------------------------------------------------------------------
// Connection

namespace {

// A deleted database must not meet its old journal: SQLite would roll a hot
// journal back into the new, empty file.
bool RemoveDatabaseFile(const QString& AFullName)
{
    // If the database itself cannot be removed, its side files must stay, since a journal may
    // still be needed to recover it.
    if (!QFile::remove(AFullName))
        return false;
    // The results are ignored because these files often do not exist.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(AFullName + QLatin1String(suffix));
    return true;
}

} // namespace

void ConfigConn(TSqliteConnection* AConn, const TLocalDatabase& ADataBase)
{
    ZASSERT(AConn);
    // Drops an earlier path, so that an empty full name does not leave the connection pointing at
    // the previous file.
    AConn->ClearParam(QStringLiteral("Database"));
    GSqliteConn = AConn;
    const QString fullName = ADataBase.GetFullName();
    if (QFileInfo::exists(fullName)) {
        LogI(QStringLiteral("Sqlite-DB ") + fullName + QStringLiteral(" exists."));
        bool remove = ADataBase.Replace || GetFileSize(fullName) == 0;
        if (stLogFile) {
            const int request = stLogFile->IndexOfName(QStringLiteral("CreateDBOnStartup"));
            if (request >= 0 && stLogFile->GetValueFromIndex(request).trimmed() == QLatin1String("1")) {
                remove = true;
                // Taking the line out keeps the request from being seen again and from being
                // copied into the log by MergeLogHistory.
                stLogFile->Delete(request);
            }
        }
        // A failed deletion does not stop the start: the path is still set below, and the existing
        // file is used as it is.
        if (remove) {
            try {
                if (RemoveDatabaseFile(fullName))
                    LogI(QStringLiteral("Sqlite-DB ") + fullName + QStringLiteral(" deleted."));
                else
                    Warning(fullName + QStringLiteral(" could not be deleted."));
            } catch (const std::exception& e) {
                LogE(QStringLiteral("Sqlite-DB ") + fullName + QStringLiteral(" could not be deleted: ") +
                     QString::fromUtf8(e.what()));
            }
        }
    } else {
        LogI(QStringLiteral("Sqlite-DB ") + fullName + QStringLiteral(" does not exist."));
    }
    if (!ADataBase.Password.isEmpty())
        AConn->SetParam(QStringLiteral("Password"), ADataBase.Password);
    if (!fullName.isEmpty())
        AConn->SetParam(QStringLiteral("Database"), fullName);
}

TSqliteConnection* GetConn()
{
    // Fails before ConfigConn has run and after the connection's data module has been destroyed.
    ZASSERT(GSqliteConn);
    GSqliteConn->Open();
    return GSqliteConn;
}

bool IsSqlite(TSqliteConnection* AConn)
{
    ZASSERT(AConn);
    return AConn->DriverName().compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
}

QString DMInit(TSqliteConnection* AConn, const QString& AResScript)
{
    const int start = LogI(QStringLiteral("DMInit"));
    // Read before the script runs, to tell afterwards whether the upgrade changed the version.
    const int before = GetUserVersion(AConn);
    QString result;
    if (!AResScript.isEmpty()) {
        QString script = LoadTextFromResourceByName(AResScript);
        // A byte order mark left in front would become part of the first section number and fail
        // its digit check.
        if (script.startsWith(QChar(0xFEFF)))
            script.remove(0, 1);
        result = UpgradeDatabase(AConn, TrimText(script));
    }
    // Read back from the database, because an upgrade that stops early leaves the version of the
    // last section that succeeded.
    DefaultVersion = GetUserVersion(AConn);
    LogI(QStringLiteral("DMInit:Version=") + GetVersionStr(DefaultVersion));
    LogI(QStringLiteral("DMInit:Load tables"));
    if (TableExists(AConn, QStringLiteral("ini"))) {
        ExecSql(AConn, QStringLiteral("select * from ini order by rowid"), stIni);
        LogI(QStringLiteral("DMInit:Loaded Ini:") + QString::number(stIni->Count()));
    }
    // Set after the settings are loaded, and only on a change such as 0 to 10005, so an ordinary
    // start does not touch this setting.
    if (before != DefaultVersion)
        SetIni(QStringLiteral("app.version"), DefaultVersion);
    // Must come before MergeLogHistory, which rearranges the log: start is a line index and would
    // then point at a different line.
    LogElapsed(start);
    MergeLogHistory(AConn);
    return result;
}

// ---------------------------------------------------------------------------
// Version texts

namespace {

void AssertDigits(const QString& AValue)
{
    // An empty text has to be refused here, because IsZero would take it for zero. A negative
    // number fails on its minus sign.
    ZASSERT(!AValue.isEmpty());
    for (QChar c : AValue)
        ZASSERT(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool IsZero(const QString& AValue)
{
    return std::all_of(AValue.begin(), AValue.end(), [](QChar c) { return c == QLatin1Char('0'); });
}

} // namespace

QString GetVersionStr(const QString& AValue)
{
    AssertDigits(AValue);
    if (IsZero(AValue))
        return QStringLiteral("0.00.00");
    // Made for five digits: 10203 is cut into "1", "02" and "03" and gives "1.02.03".
    return AValue.left(1) + QLatin1Char('.') + AValue.mid(1, 2) + QLatin1Char('.') + AValue.right(2);
}

QString GetVersionStr(int AValue)
{
    return GetVersionStr(QString::number(AValue));
}

QString GetShortVersionStr(const QString& AValue)
{
    AssertDigits(AValue);
    if (IsZero(AValue))
        return QStringLiteral("0.00.00");
    bool minorOk = false;
    bool patchOk = false;
    const int minor = AValue.mid(1, 2).toInt(&minorOk);
    const int patch = AValue.right(2).toInt(&patchOk);
    if (AValue.size() < 2 || !minorOk || !patchOk)
        return QStringLiteral("?.??.??");
    return AValue.left(1) + QLatin1Char('.') + QString::number(minor) + QLatin1Char('.') +
           QString::number(patch);
}

// ---------------------------------------------------------------------------

void InitOrvelDMUtils()
{
    if (!stRestIni)
        stRestIni = new TThreadStringTable();
}

void FinalizeOrvelDMUtils()
{
    Fan(stRestIni);
    Fan(stVersionInfo);
    // The connection is a member of the data module, so the pointer is reset and nothing is freed.
    GSqliteConn = nullptr;
}

} // namespace zelvo
