#pragma once

// A thin RAII layer over the SQLite C API: one connection with its driver
// parameters, prepared statements with bound parameters, transactions and a
// script runner. Everything above it (OrvelFDUtils and the data module) talks
// to SQLite only through these classes.

#include "Exceptions.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace zelvo {

// A failure reported by SQLite; the text names the operation and carries
// SQLite's own message ("database is locked", "file is not a database", ...).
class ESqliteError : public Exception
{
public:
    ESqliteError(QString AMessage, int ACode) : Exception(std::move(AMessage)), FCode(ACode) {}
    QString className() const override { return QStringLiteral("ESqliteError"); }
    // The primary SQLite result code (SQLITE_BUSY, SQLITE_NOTADB, ...).
    int code() const { return FCode; }

private:
    int FCode;
};

// One SQLite database file. The parameters are read when the connection opens:
//   Database        file name (":memory:" for a private in-memory database)
//   Password        must stay empty: this SQLite build has no encryption
//   LockingMode     "Normal" or "Exclusive"
//   Synchronous     "Off", "Normal", "Full" or "Extra"
//   SQLiteAdvanced  further pragmas, "name=value" separated by ";"
//   SharedCache     "True" or "False"
//   BusyTimeout     milliseconds to wait for a lock held by another connection
// A new connection carries the program's defaults: normal locking, temporary
// storage in memory, no shared cache, full sync and 20000 ms busy timeout.
class TSqliteConnection
{
public:
    TSqliteConnection();
    ~TSqliteConnection();
    TSqliteConnection(const TSqliteConnection&) = delete;
    TSqliteConnection& operator=(const TSqliteConnection&) = delete;

    QString DriverName() const { return QStringLiteral("SQLite"); }

    QString Param(const QString& AName) const { return FParams.value(AName.toLower()); }
    void SetParam(const QString& AName, const QString& AValue) { FParams.insert(AName.toLower(), AValue); }
    void ClearParam(const QString& AName) { FParams.remove(AName.toLower()); }

    // Opens the file (SQLite creates a missing one), applies the parameters and
    // reads the schema once, so that a locked, unreadable or foreign file fails
    // here with a clear message rather than at some later statement.
    void Open();
    // Closes the file; statements still prepared on it are finalised by SQLite's
    // deferred close, so closing never fails on their account.
    void Close();
    bool IsOpen() const { return FDb != nullptr; }
    // Opens the connection if needed and returns the SQLite handle.
    sqlite3* Handle();

    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes();
    // The rowid of the last row this connection inserted.
    qint64 LastInsertRowId();
    bool InTransaction();
    // Runs statements that return no rows, in order, without a transaction of its own.
    void Exec(const QString& ASql);

    // Raises ESqliteError with AContext, SQLite's last message on this connection and ACode.
    [[noreturn]] void RaiseError(const QString& AContext, int ACode);

private:
    QMap<QString, QString> FParams;
    sqlite3* FDb = nullptr;
};

// One prepared statement. Parameters are 1-based as in SQLite; columns 0-based.
class TSqliteStatement
{
public:
    // Prepares the first statement of ASql; an empty or comment-only text gives
    // a statement that does nothing (IsEmpty).
    TSqliteStatement(TSqliteConnection& AConn, const QString& ASql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    bool IsEmpty() const { return FStmt == nullptr; }
    QString Sql() const { return FSql; }
    // Statements after the first one in the text given to the constructor.
    bool HasTail() const { return FHasTail; }

    int ParamCount() const;
    // The 1-based index of the named parameter (":name", "@name" or "$name"),
    // the name compared without regard to case and without its prefix; 0 if none.
    int ParamIndex(const QString& AName) const;
    void BindText(int AIndex, const QString& AValue);
    void BindNull(int AIndex);
    // Null for an invalid variant, integers and floats by value, everything else as text.
    void Bind(int AIndex, const QVariant& AValue);
    void ClearBindings();

    // Runs until the next row: true while a row is ready, false when done.
    bool Step();
    // Steps through to the end; the statement can then run again after Reset.
    void Execute();
    void Reset();

    int ColumnCount() const;
    QString ColumnName(int ACol) const;
    // The declared type of a table column; empty for expressions.
    QString ColumnDeclType(int ACol) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL of the current row.
    int ColumnType(int ACol) const;
    bool IsNull(int ACol) const;
    QString ColumnText(int ACol) const;
    // The column as an integer (0 for null, SQLite's conversion for text).
    qint64 ColumnInt64(int ACol) const;
    QVariant ColumnValue(int ACol) const;

private:
    friend int RunScript(TSqliteConnection& AConn, const QString& AScript);
    TSqliteStatement(TSqliteConnection& AConn, const char*& ATail, const char* AEnd);

    TSqliteConnection& FConn;
    sqlite3_stmt* FStmt = nullptr;
    QString FSql;
    bool FHasTail = false;
};

// A transaction that rolls back unless committed. Outside a transaction it
// starts an immediate one (the write lock is taken at once, so a busy file
// waits up to the busy timeout instead of failing halfway); inside one it
// nests as a savepoint.
class TSqliteTransaction
{
public:
    explicit TSqliteTransaction(TSqliteConnection& AConn);
    ~TSqliteTransaction();
    TSqliteTransaction(const TSqliteTransaction&) = delete;
    TSqliteTransaction& operator=(const TSqliteTransaction&) = delete;

    void Commit();
    void Rollback();

private:
    TSqliteConnection& FConn;
    bool FNested = false;
    bool FDone = false;
};

// Runs every statement of AScript in one transaction: commits when all ran,
// rolls back at the first failing statement and raises its error. Returns the
// number of statements run.
int RunScript(TSqliteConnection& AConn, const QString& AScript);

} // namespace zelvo
