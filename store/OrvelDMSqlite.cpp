/*
 * Ties the database connection to the life of the data module: construction configures it, Init
 * opens and upgrades the database, SaveData writes settings and then the log, and destruction
 * saves a last time before closing. The work runs through the connection that ConfigConn
 * registered as GSqliteConn, and the settings come from the shared table stIni.
 */
#include "OrvelDMSqlite.h"

#include "OrvelClasses.h"
#include "OrvelDMUtils.h"
#include "OrvelErrors.h"
#include "OrvelFDUtils.h"
#include "OrvelUtils.h"

#include <QThreadPool>

namespace zelvo {

// Filled by Init but freed by FinalizeOrvelDMUtils, so the notes outlive the data module.
TStringTable* stVersionInfo = nullptr;

TOrvelSqlite::TOrvelSqlite(QObject* AOwner) : QObject(AOwner)
{
    // During construction this virtual call reaches the version in this class, not an override in
    // a derived class.
    Loaded();
}

void TOrvelSqlite::Loaded()
{
    ConfigConn(&FConnSqlite, GLocalDatabase);
}

TOrvelSqlite::~TOrvelSqlite()
{
    try {
        SaveData(true);
    } catch (...) {
        SaveLog(QStringLiteral("Exception dmSqlite.SaveData:") + ExceptionMessage(std::current_exception()));
    }
    // A separate try block, so a failed save does not keep the connection from being closed and no
    // exception from either step leaves the destructor.
    try {
        FConnSqlite.Close();
    } catch (...) {
        SaveLog(QStringLiteral("Exception dmSqlite.Disconnect:") +
                ExceptionMessage(std::current_exception()));
    }
    // Another connection may have been configured since; its registration must stay.
    if (GSqliteConn == &FConnSqlite)
        GSqliteConn = nullptr;
}

void TOrvelSqlite::Init()
{
    TSqliteConnection* conn = GetConn();
    const QString directives = DMInit(conn, QStringLiteral("initdbsql"));
    LogI(QStringLiteral("dmSqlite.Init:Version=") + GetDatabaseVersionStr());
    if (TableExists(conn, QStringLiteral("version_info"))) {
        // Frees the notes of an earlier Init before they are read again.
        Fan(stVersionInfo);
        stVersionInfo = new TStringTable();
        ExecSql(conn, QStringLiteral("select * from version_info order by rowid"), stVersionInfo);
        for (int i = 0; i < stVersionInfo->Count(); ++i)
            stVersionInfo->SetStrings(
                i, stVersionInfo->GetStrings(i).replace(QLatin1Char('|'), QLatin1String(" - ")));
    }
    // Comes last, so an override finds settings and notes loaded. The version in this class
    // raises, which makes Init fail.
    if (directives.contains(QLatin1String("GenerateData"), Qt::CaseInsensitive))
        GenerateData();
}

void TOrvelSqlite::SaveData(bool ASaveLog)
{
    const QString guard = GetTempName(QStringLiteral("SaveData"));
    if (GetVarBool(guard))
        return;
    SetVar(guard, QStringLiteral("1"));
    try {
        LogD(QStringLiteral("dmSqlite.SaveData.Start"));
        TSqliteConnection* conn = GetConn();
        // The lock is held from the merge to the clearing of the change flag, so
        // a setting changed by another thread meanwhile is not marked saved.
        stIni->LockList();
        try {
            if (stIni->HasChanged() && conn->IsOpen())
                BatchMerge(*stIni, conn, QStringLiteral("ini"), true, TBatchMoveMode::dmAppendUpdate);
            ClearHasChanged();
        } catch (...) {
            stIni->UnlockList();
            throw;
        }
        stIni->UnlockList();
        if (ASaveLog)
            SaveLog(QString());
        LogD(QStringLiteral("dmSqlite.SaveData.End"));
    } catch (...) {
        SaveLog(QStringLiteral("Exception SaveData:") + ExceptionMessage(std::current_exception()));
    }
    // Also reached after a failure, because the handler above does not rethrow; a guard left set
    // would block later saves.
    ClearVar(guard);
}

void TOrvelSqlite::GenerateData()
{
    throw Exception(QStringLiteral("GenerateData:No data generator in this program."));
}

void TOrvelSqlite::SaveDataTask()
{
    QThreadPool::globalInstance()->start([this] { SaveData(true); });
}

void TOrvelSqlite::SaveLog(const QString& AMessage)
{
    LogSave(&FConnSqlite, AMessage);
}

QString TOrvelSqlite::GetDatabaseVersionStr()
{
    return GetShortVersionStr(QString::number(GetUserVersion(&FConnSqlite)));
}

} // namespace zelvo
