/*
 * Wraps SQLite's C calls, reached through Sqlite(), in objects that release what they hold and
 * turn error codes into ESqliteError. The connection opens on first use: every call that needs the
 * database asks Handle, which opens the file if necessary. Statements are prepared on that handle,
 * bound, stepped and reset for another run. Transactions issue their SQL through the connection
 * and roll back in the destructor unless Commit succeeded. RunScript joins these parts by
 * preparing and running one statement after another inside a single transaction.
 */
#include "SqliteDb.h"

#include "SqliteLibrary.h"

#include <QStringList>

namespace zelvo {

namespace {

// SQLite returns a null pointer where it has no text, for example for the name of a plain "?"
// parameter; that becomes an empty string.
QString Utf8(const char* AText)
{
    return AText ? QString::fromUtf8(AText) : QString();
}

bool IsTrue(const QString& AValue)
{
    return AValue.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || AValue == QLatin1String("1");
}

// A pragma value from a parameter: letters, digits and "_" only, so that a
// parameter can never carry a second statement.
QString PragmaValue(const QString& AValue)
{
    // Blanks around the value are dropped, but any other sign raises, so "-2000" is refused
    // because of its minus. An empty value passes.
    QString value = AValue.trimmed();
    for (QChar c : value) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            throw Exception(QStringLiteral("SQLite:Invalid connection parameter value: ") + AValue);
    }
    return value;
}

} // namespace

// ---------------------------------------------------------------------------
// TSqliteConnection

TSqliteConnection::TSqliteConnection()
{
    // Param names are stored in lower case, so a later SetParam replaces a default whatever case
    // the caller writes.
    SetParam(QStringLiteral("LockingMode"), QStringLiteral("Normal"));
    SetParam(QStringLiteral("SQLiteAdvanced"), QStringLiteral("temp_store=memory"));
    SetParam(QStringLiteral("SharedCache"), QStringLiteral("False"));
    SetParam(QStringLiteral("Synchronous"), QStringLiteral("Full"));
    SetParam(QStringLiteral("BusyTimeout"), QStringLiteral("20000"));
}

TSqliteConnection::~TSqliteConnection()
{
    Close();
}

void TSqliteConnection::Open()
{
    // On an open connection nothing is read again: changed parameters take effect only after Close
    // and the next opening.
    if (FDb)
        return;
    const QString file = Param(QStringLiteral("Database"));
    if (file.isEmpty())
        throw ESqliteError(QStringLiteral("SQLite:No database file given."), SQLITE_MISUSE);
    // Checked before the file is touched, so a password never leads to a new unencrypted file.
    if (!Param(QStringLiteral("Password")).isEmpty())
        throw ESqliteError(QStringLiteral("SQLite:Encrypted databases are not supported (") + file + ")",
                           SQLITE_MISUSE);

    // The full mutex lets SQLite serialise calls that several threads make on this one connection.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    flags |=
        IsTrue(Param(QStringLiteral("SharedCache"))) ? SQLITE_OPEN_SHAREDCACHE : SQLITE_OPEN_PRIVATECACHE;
    sqlite3* db = nullptr;
    const int rc = Sqlite().open_v2(file.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed.
        // The text is copied first because closing frees it.
        const QString message = db ? Utf8(Sqlite().errmsg(db)) : Utf8(Sqlite().errstr(rc));
        Sqlite().close_v2(db);
        throw ESqliteError(QStringLiteral("Datenbank ") + file +
                               QStringLiteral(" kann nicht geöffnet werden: ") + message,
                           rc & 0xff);
    }
    FDb = db;
    Sqlite().extended_result_codes(FDb, 1);
    try {
        bool ok = false;
        const int timeout = Param(QStringLiteral("BusyTimeout")).toInt(&ok);
        Sqlite().busy_timeout(FDb, ok ? timeout : 0);
        QStringList pragmas;
        const QString locking = Param(QStringLiteral("LockingMode"));
        if (!locking.isEmpty())
            pragmas << QStringLiteral("locking_mode=") + PragmaValue(locking);
        const QString sync = Param(QStringLiteral("Synchronous"));
        if (!sync.isEmpty())
            pragmas << QStringLiteral("synchronous=") + PragmaValue(sync);
        for (const QString& advanced : Param(QStringLiteral("SQLiteAdvanced")).split(QLatin1Char(';'))) {
            // Only the first "=" splits an entry. An entry without a name or without "=" is
            // skipped, while "a=b=c" raises because the value "b=c" contains a forbidden sign.
            const qsizetype eq = advanced.indexOf(QLatin1Char('='));
            if (eq > 0)
                pragmas << PragmaValue(advanced.left(eq)) + "=" + PragmaValue(advanced.mid(eq + 1));
        }
        for (const QString& pragma : pragmas)
            Exec(QStringLiteral("pragma ") + pragma);
        // SQLite does not read the file's content when it opens it, so a file that is no database
        // is noticed only by a real query such as this one.
        TSqliteStatement probe(*this, QStringLiteral("select count(*) from sqlite_master"));
        probe.Execute();
    } catch (const Exception& e) {
        Close();
        throw ESqliteError(QStringLiteral("Datenbank ") + file +
                               QStringLiteral(" kann nicht geöffnet werden: ") + e.message(),
                           dynamic_cast<const ESqliteError*>(&e) ? static_cast<const ESqliteError&>(e).code()
                                                                 : SQLITE_ERROR);
    }
}

void TSqliteConnection::Close()
{
    if (!FDb)
        return;
    Sqlite().close_v2(FDb);
    // With the handle cleared, the next call to Handle reopens the file. A private in-memory
    // database is lost on closing and comes back empty.
    FDb = nullptr;
}

sqlite3* TSqliteConnection::Handle()
{
    Open();
    return FDb;
}

int TSqliteConnection::Changes()
{
    // A select leaves this number as it was, so it has to be read directly after the statement it
    // is meant for.
    return Sqlite().changes(Handle());
}

qint64 TSqliteConnection::LastInsertRowId()
{
    return Sqlite().last_insert_rowid(Handle());
}

bool TSqliteConnection::InTransaction()
{
    // SQLite switches autocommit off between begin and the end of the transaction. Some severe
    // errors make it roll back and switch autocommit on again by itself.
    return Sqlite().get_autocommit(Handle()) == 0;
}

void TSqliteConnection::Exec(const QString& ASql)
{
    char* error = nullptr;
    const int rc = Sqlite().exec(Handle(), ASql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // SQLite allocated the text, so it is copied and then released with SQLite's own free.
        const QString message = Utf8(error);
        Sqlite().free(error);
        throw ESqliteError(QStringLiteral("SQLite:") + message, rc & 0xff);
    }
}

void TSqliteConnection::RaiseError(const QString& AContext, int ACode)
{
    // The message is that of the connection's latest call, so nothing else may run on the
    // connection between the failure and this line.
    const QString message = FDb ? Utf8(Sqlite().errmsg(FDb)) : Utf8(Sqlite().errstr(ACode));
    // Extended codes keep the primary code in the low byte: 517 (SQLITE_BUSY_SNAPSHOT) & 0xff
    // gives 5 (SQLITE_BUSY).
    throw ESqliteError(AContext + QStringLiteral(":") + message, ACode & 0xff);
}

// ---------------------------------------------------------------------------
// TSqliteStatement

TSqliteStatement::TSqliteStatement(TSqliteConnection& AConn, const QString& ASql) : FConn(AConn), FSql(ASql)
{
    // The byte array must live to the end of the constructor, because tail and end point into it.
    const QByteArray sql = ASql.toUtf8();
    const char* tail = sql.constData();
    const int rc = Sqlite().prepare_v2(FConn.Handle(), tail, int(sql.size()), &FStmt, &tail);
    if (rc != SQLITE_OK)
        FConn.RaiseError(QStringLiteral("SQLite"), rc);
    // A tail of blanks, comments and ";" holds no statement.
    const char* end = sql.constData() + sql.size();
    while (tail < end && !FHasTail) {
        sqlite3_stmt* next = nullptr;
        const char* start = tail;
        // A remainder that cannot be prepared counts as a tail too. In "create table t(x); insert
        // into t values(1)" the insert fails here because t does not exist yet.
        if (Sqlite().prepare_v2(FConn.Handle(), start, int(end - start), &next, &tail) != SQLITE_OK || next)
            FHasTail = true;
        Sqlite().finalize(next);
        // Without progress the loop would never end.
        if (tail == start)
            break;
    }
}

TSqliteStatement::TSqliteStatement(TSqliteConnection& AConn, const char*& ATail, const char* AEnd)
    : FConn(AConn)
{
    const char* start = ATail;
    // Moves ATail behind the statement, which is how RunScript finds the next one. On an error
    // SQLite leaves FStmt null, so nothing is lost although the destructor does not run.
    const int rc = Sqlite().prepare_v2(FConn.Handle(), start, int(AEnd - start), &FStmt, &ATail);
    if (rc != SQLITE_OK)
        FConn.RaiseError(QStringLiteral("SQLite"), rc);
    FSql = QString::fromUtf8(start, ATail - start).trimmed();
}

TSqliteStatement::~TSqliteStatement()
{
    Sqlite().finalize(FStmt);
}

int TSqliteStatement::ParamCount() const
{
    // This is the highest parameter index, not the number of markers: a statement that uses ?2
    // twice and ?1 once has 2.
    return FStmt ? Sqlite().bind_parameter_count(FStmt) : 0;
}

int TSqliteStatement::ParamIndex(const QString& AName) const
{
    for (int i = 1; i <= ParamCount(); ++i) {
        // The name includes its prefix, so ":par1" is compared as "par1". A plain "?" has no name
        // and is passed over.
        const QString name = Utf8(Sqlite().bind_parameter_name(FStmt, i));
        if (name.size() > 1 && name.mid(1).compare(AName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

void TSqliteStatement::BindText(int AIndex, const QString& AValue)
{
    if (!FStmt)
        return;
    const QByteArray value = AValue.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since value is gone when the method returns.
    // The length counts UTF-8 bytes, not characters. A null string is bound as empty text, not as
    // NULL.
    const int rc = Sqlite().bind_text(FStmt, AIndex, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        FConn.RaiseError(QStringLiteral("SQLite:Bind"), rc);
}

void TSqliteStatement::BindNull(int AIndex)
{
    if (FStmt && Sqlite().bind_null(FStmt, AIndex) != SQLITE_OK)
        FConn.RaiseError(QStringLiteral("SQLite:Bind"), SQLITE_RANGE);
}

void TSqliteStatement::Bind(int AIndex, const QVariant& AValue)
{
    if (!FStmt)
        return;
    int rc = SQLITE_OK;
    // Null is tested before the type, so a typed but null variant is bound as NULL. Byte arrays go
    // in as blobs, and types without a branch of their own, such as a date, as their string form.
    if (!AValue.isValid() || AValue.isNull())
        rc = Sqlite().bind_null(FStmt, AIndex);
    else if (AValue.typeId() == QMetaType::LongLong || AValue.typeId() == QMetaType::Int ||
             AValue.typeId() == QMetaType::Bool)
        rc = Sqlite().bind_int64(FStmt, AIndex, AValue.toLongLong());
    else if (AValue.typeId() == QMetaType::Double)
        rc = Sqlite().bind_double(FStmt, AIndex, AValue.toDouble());
    else if (AValue.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = AValue.toByteArray();
        rc = Sqlite().bind_blob(FStmt, AIndex, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    } else {
        BindText(AIndex, AValue.toString());
        return;
    }
    if (rc != SQLITE_OK)
        FConn.RaiseError(QStringLiteral("SQLite:Bind"), rc);
}

void TSqliteStatement::ClearBindings()
{
    // Reset keeps the bound values, so this is the way to set all parameters back to NULL.
    if (FStmt)
        Sqlite().clear_bindings(FStmt);
}

bool TSqliteStatement::Step()
{
    // An empty statement is finished at once, which makes Execute on it do nothing.
    if (!FStmt)
        return false;
    const int rc = Sqlite().step(FStmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement's error stays with the connection until the next call;
    // reset it so that a later Reset does not report the same error again.
    const QString message = Utf8(Sqlite().errmsg(FConn.Handle()));
    // RaiseError would throw before this reset could run, so the error is built here by hand.
    Sqlite().reset(FStmt);
    throw ESqliteError(QStringLiteral("SQLite:") + message, rc & 0xff);
}

void TSqliteStatement::Execute()
{
    // Rows are discarded. Running to the end matters because a statement stopped midway stays
    // active and can hold its locks.
    while (Step()) {
    }
}

void TSqliteStatement::Reset()
{
    // The returned code is ignored: it repeats the error of the last step, which Step has already
    // raised.
    if (FStmt)
        Sqlite().reset(FStmt);
}

int TSqliteStatement::ColumnCount() const
{
    // Zero for an empty statement, so a loop over the columns never reaches the calls below with a
    // null statement.
    return FStmt ? Sqlite().column_count(FStmt) : 0;
}

QString TSqliteStatement::ColumnName(int ACol) const
{
    return Utf8(Sqlite().column_name(FStmt, ACol));
}

QString TSqliteStatement::ColumnDeclType(int ACol) const
{
    return Utf8(Sqlite().column_decltype(FStmt, ACol));
}

int TSqliteStatement::ColumnType(int ACol) const
{
    return Sqlite().column_type(FStmt, ACol);
}

bool TSqliteStatement::IsNull(int ACol) const
{
    return ColumnType(ACol) == SQLITE_NULL;
}

QString TSqliteStatement::ColumnText(int ACol) const
{
    // The text is fetched before its length, because fetching may convert the value, and
    // column_bytes then counts the converted form. Passing the length keeps text with embedded
    // zero characters whole.
    const auto* text = reinterpret_cast<const char*>(Sqlite().column_text(FStmt, ACol));
    return text ? QString::fromUtf8(text, Sqlite().column_bytes(FStmt, ACol)) : QString();
}

qint64 TSqliteStatement::ColumnInt64(int ACol) const
{
    return Sqlite().column_int64(FStmt, ACol);
}

QVariant TSqliteStatement::ColumnValue(int ACol) const
{
    // The type is asked first, since reading a value in another form may convert it and leave the
    // type undefined.
    switch (ColumnType(ACol)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(Sqlite().column_int64(FStmt, ACol)));
    case SQLITE_FLOAT:
        return QVariant(Sqlite().column_double(FStmt, ACol));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(Sqlite().column_blob(FStmt, ACol)),
                                   Sqlite().column_bytes(FStmt, ACol)));
    default:
        return QVariant(ColumnText(ACol));
    }
}

// ---------------------------------------------------------------------------
// TSqliteTransaction

TSqliteTransaction::TSqliteTransaction(TSqliteConnection& AConn) : FConn(AConn)
{
    // SQLite allows no begin inside a transaction, hence the savepoint. Deeper levels can share
    // one name because release and rollback pick the innermost savepoint of that name.
    FNested = FConn.InTransaction();
    FConn.Exec(FNested ? QStringLiteral("savepoint zelvo_nested") : QStringLiteral("begin immediate"));
}

TSqliteTransaction::~TSqliteTransaction()
{
    if (FDone)
        return;
    try {
        // An exception leaving a destructor would end the program, so none gets out.
        Rollback();
    } catch (...) {
        // SQLite rolls back by itself when it cannot go on; nothing is left to undo.
    }
}

void TSqliteTransaction::Commit()
{
    FConn.Exec(FNested ? QStringLiteral("release zelvo_nested") : QStringLiteral("commit"));
    // Set only after success: if the commit fails, the destructor still rolls back. A nested
    // commit becomes permanent only when the outer transaction commits.
    FDone = true;
}

void TSqliteTransaction::Rollback()
{
    // Set first, so that the destructor does not repeat a rollback that failed.
    FDone = true;
    if (FNested) {
        FConn.Exec(QStringLiteral("rollback to zelvo_nested"));
        // "rollback to" undoes the changes but leaves the savepoint standing; the release removes
        // it.
        FConn.Exec(QStringLiteral("release zelvo_nested"));
    } else if (FConn.InTransaction()) {
        FConn.Exec(QStringLiteral("rollback"));
    }
}

// ---------------------------------------------------------------------------

int RunScript(TSqliteConnection& AConn, const QString& AScript)
{
    const QByteArray script = AScript.toUtf8();
    const char* tail = script.constData();
    const char* end = tail + script.size();
    int count = 0;
    // Becomes a savepoint if the caller is already in a transaction. A script with a "begin" of
    // its own fails here.
    TSqliteTransaction transaction(AConn);
    while (tail < end) {
        const char* start = tail;
        // Each statement is prepared only after the one before it has run, so an insert can use a
        // table that the same script creates.
        TSqliteStatement statement(AConn, tail, end);
        // Blanks and comments are not counted: "create table a(x); insert into a values(1); --
        // end" returns 2. The test on start prevents an endless loop when nothing was consumed.
        if (statement.IsEmpty()) {
            if (tail == start)
                break;
            continue;
        }
        statement.Execute();
        ++count;
    }
    transaction.Commit();
    return count;
}

} // namespace zelvo
