#pragma once

// The SQL helpers: every statement of the program runs through these
// functions, which hand results back as text or string tables.

#include "MemTable.h"

#include <QString>

namespace zelvo {

class TSqliteConnection;
class TStringTable;
class TThreadStringTable;

// The connection that ConfigConn prepared last.
extern TSqliteConnection* GSqliteConn;

// How BatchMerge writes a record into the target table.
enum class TBatchMoveMode
{
    dmAlwaysInsert, // insert every record
    dmAppend,       // insert every record
    dmUpdate,       // update records whose key exists, skip the others
    dmAppendUpdate, // update records whose key exists, insert the others
    dmDelete,       // delete rows whose key matches a record
};

// At most this many ":parN" markers in one statement.
constexpr int MaxSqlParams = 20;

// Runs ASql. AParams holds the values of the markers ":par1", ":par2", ...
// separated by "|", bound as text (never spliced into the statement).
//   PRAGMA with "="      executed; result empty
//   INSERT, UPDATE       result: the number of changed rows; more than 20
//                        markers raise "ExecSql:Too much Parameter (n)"
//   SELECT, PRAGMA, SHOW the table gets the result's columns, types and one
//                        row per record (cells joined by "|"); result: the
//                        rows joined by "~"
//   anything else        with columns in the table: runs once per row, cell j
//                        bound to ":var<j+1>"; result empty
// Errors are logged ("ExecSql:<message>", "-->:<statement>") and raised again.
QString ExecSql(TSqliteConnection* AConnection, const QString& ASql, TStringTable* AStringTable,
                const QString& AParams = QString());
// The same under the table's lock.
QString ExecSql(TSqliteConnection* AConnection, const QString& ASql, TThreadStringTable* AStringTable,
                const QString& AParams = QString());
// With a scratch table: the rows joined by "~" if any, else the core's result.
QString ExecSql(TSqliteConnection* AConnection, const QString& ASql, const QString& AParams = QString());

// Runs ASql as one script in one transaction; the first failing statement
// rolls everything back, logs "ExecScript:TotalErrors=1" and is raised again.
void ExecScript(TSqliteConnection* AConnection, const QString& ASql);
// The database's user_version; 0 for a new database.
int GetUserVersion(TSqliteConnection* AConnection);
// True if ATable (trimmed, any letter case) is a table or view of the
// database. User-interface thread only.
bool TableExists(TSqliteConnection* AConn, const QString& ATable);
// Deletes every row of each table of the comma-separated list; the tables stay.
void DeleteTables(TSqliteConnection* AConn, const QString& ATables);
// Gives AToTable the fields of a table name or a select (no records).
void CopyFieldDefs(TSqliteConnection* AConnection, const QString& ATableNameSql, TMemTable& AToTable);
// Merges the table stored as program resource AName into the table AName.
// The resource holds a string table as text: the column names joined by "|"
// on the first line, then one row per line.
void TableLoadFromResource(TSqliteConnection* AConnection, const QString& AName);

// Merges the records of ASource into the table named by ATableNameSql in one
// transaction and returns the number processed. With AUseBatchMove it logs
// "BatchMerge <table>:Processed=n;Inserted=i;Updated=u;Deleted=d"; without it
// every record is appended or updated by key and the count of changed rows
// is returned. A failure rolls the whole merge back.
int BatchMerge(TMemTable& ASource, TSqliteConnection* AConnection, const QString& ATableNameSql,
               bool AUseBatchMove, TBatchMoveMode AMode);
// Converts the table with ToMemTable first; a failure is logged with the last
// ten rows of the table and raised again.
int BatchMerge(TStringTable& ASource, TSqliteConnection* AConnection, const QString& ATableNameSql,
               bool AUseBatchMove, TBatchMoveMode AMode);
// The same under the table's lock.
int BatchMerge(TThreadStringTable& ASource, TSqliteConnection* AConnection, const QString& ATableNameSql,
               bool AUseBatchMove, TBatchMoveMode AMode);

// Replaces the records of AMemTable by the rows of ATable, cell by column
// name; date fields read with MyStrToDate, date-time fields with
// MyStrToDateTime, numbers strictly; everything else as text.
TMemTable& ToMemTable(const TStringTable& ATable, TMemTable& AMemTable);
// First gives AMemTable the fields of ATableNameSql (CopyFieldDefs).
TMemTable& ToMemTable(const TStringTable& ATable, TSqliteConnection* AConnection,
                      const QString& ATableNameSql, TMemTable& AMemTable);

// An SQL identifier in double quotes, inner quotes doubled.
QString QuoteIdent(const QString& AName);

} // namespace zelvo
