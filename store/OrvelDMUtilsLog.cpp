// The log's way into the table "log": the save of new lines and the
// rearrangement of the log when the database starts.
//
// The save marker (stLog's Tag) is the 0-based index of the first line not
// yet stored. A save stores the lines from the marker to the end (its own
// "LogSave" line included) and moves the marker behind them, so every line of
// a run is stored exactly once, starting with the separator.

#include "OrvelClasses.h"
#include "OrvelDMUtils.h"
#include "OrvelFDUtils.h"
#include "OrvelUtils.h"
#include "SqliteDb.h"

namespace zelvo {

namespace {

const QString Separator = QString(40, QLatin1Char('='));

// A save inserts its lines a hundred to a statement: SQLite's work per
// statement step, not the rows, is most of a long save's time.
constexpr int RowsPerInsert = 100;

QString InsertSql(int ARows)
{
    QString sql = QStringLiteral("insert into log (date, text) values (date(), ?)");
    for (int i = 1; i < ARows; ++i)
        sql += QStringLiteral(", (date(), ?)");
    return sql;
}

// Inserts the log's lines AFirst to ALast - 1 with one statement.
void InsertLines(TSqliteStatement& AInsert, int AFirst, int ALast)
{
    AInsert.Reset();
    for (int i = AFirst; i < ALast; ++i)
        AInsert.BindText(i - AFirst + 1, stLog->GetStrings(i));
    AInsert.Execute();
}

} // namespace

void LogSave(TSqliteConnection* AConn, const QString& ALogToFile)
{
    if (!ALogToFile.isEmpty()) {
        try {
            LogI(QStringLiteral("SysLogFile >>> ") + ALogToFile);
        } catch (...) {
            // Logging a note must never become a failure of its own.
        }
        return;
    }
    if (!AConn || !stLog)
        return;
    const int marker = stLog->Tag();
    if (stLog->Count() == 0 || stLog->Count() == marker)
        return;

    const int start = LogI(QStringLiteral("LogSave"));
    const int first = std::clamp(marker, 0, stLog->Count());
    const int count = stLog->Count();
    {
        TSqliteTransaction transaction(*AConn);
        int i = first;
        if (count - i >= RowsPerInsert) {
            TSqliteStatement insert(*AConn, InsertSql(RowsPerInsert));
            for (; count - i >= RowsPerInsert; i += RowsPerInsert)
                InsertLines(insert, i, i + RowsPerInsert);
        }
        if (i < count) {
            TSqliteStatement insert(*AConn, InsertSql(count - i));
            InsertLines(insert, i, count);
        }
        transaction.Commit();
    }
    stLog->SetTag(count);
    LogI(QStringLiteral("LogSave:Tag=") + QString::number(first) + QStringLiteral(";Count=") +
         QString::number(count) + QStringLiteral(";Inserted=") + QString::number(count - first));
    LogElapsed(start);
}

void LogSave(const QString& ALogToFile)
{
    LogSave(nullptr, ALogToFile);
}

void MergeLogHistory(TSqliteConnection* AConn)
{
    if (!stLog)
        return;
    TStringTable history;
    if (TableExists(AConn, QStringLiteral("log")))
        ExecSql(AConn,
                QStringLiteral(
                    "select text from log where rowid > (select max(rowid) - 20 from log) order by rowid"),
                &history);

    // Under the log's lock, so that no line logged meanwhile is lost.
    TStringTable* log = stLog->LockList();
    try {
        const QStringList current = log->ToStringList();
        log->Clear();
        log->AddStrings(history.ToStringList());
        stLog->SetTag(LogI(Separator));
        if (stLogFile)
            log->AddStrings(stLogFile->ToStringList());
        log->AddStrings(current);
    } catch (...) {
        stLog->UnlockList();
        throw;
    }
    stLog->UnlockList();
    if (stLogFile)
        stLogFile->Clear();
    LogSave(QStringLiteral("DMInit:LogFile created"));
}

} // namespace zelvo
