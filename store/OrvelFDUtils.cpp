/*
 * Runs SQL text on a SQLite connection, hands results back as text or string tables, and merges
 * such tables into database tables. The ExecSql overloads meet in ExecSqlCore, which picks from
 * the first word of the statement how values are bound and what is returned. A merge of text goes
 * through CopyFieldDefs and ToMemTable, which turn cells into typed values, and then through the
 * BatchMerge for TMemTable, which writes the records in one transaction. The overloads for
 * TThreadStringTable hold the table's lock for the whole call and release it on success and on
 * failure alike.
 */
#include "OrvelFDUtils.h"

#include "OrvelClasses.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "SqliteDb.h"

#include <QStringList>

namespace zelvo {

// Null until it is set elsewhere. The functions here work on the connection passed to them and do
// not read this variable.
TSqliteConnection* GSqliteConn = nullptr;

namespace {

// Gives the first word in capitals, so callers compare it with capital literals: "  select\n* from
// t" gives "SELECT". Only white space ends the word, and empty text gives an empty word, which
// ExecSqlCore sends to RunCommand. A query has to begin with the word select itself to be run as
// one.
QString Command(const QString& ASql)
{
    // Runs for every statement: the first word is cut out without splitting the whole text.
    const QStringView sql = QStringView(ASql).trimmed();
    qsizetype end = 0;
    while (end < sql.size() && !sql.at(end).isSpace())
        ++end;
    return sql.left(end).toString().toUpper();
}

// The markers ":par1", ":par2", ... in rising order while the text holds the next one.
int CountParams(const QString& ASql, const QString& AParams)
{
    // Without values nothing is bound, and SQLite reads an unbound parameter as null.
    if (AParams.isEmpty())
        return 0;
    int count = 0;
    // Counting ends at the first gap: a text with ":par1", ":par2" and ":par4" gives 2, so ":par4"
    // stays unbound.
    while (ASql.contains(QStringLiteral(":par") + QString::number(count + 1), Qt::CaseInsensitive))
        ++count;
    return count;
}

void BindParams(TSqliteStatement& AStatement, int ACount, const QString& AParams)
{
    for (int n = 1; n <= ACount; ++n) {
        const int index = AStatement.ParamIndex(QStringLiteral("par") + QString::number(n));
        // CountParams searches plain text, so it also counts a marker inside a quoted literal.
        // That is no parameter to SQLite, and its value is passed over here.
        if (index > 0)
            AStatement.BindText(index, ExtractWord(unsigned(n), AParams));
    }
}

// A cell as text: null is empty, a uid loses its braces and is written in lower case.
QString CellText(const TSqliteStatement& AStatement, int ACol, const TFieldDef& AField)
{
    if (AStatement.IsNull(ACol))
        return QString();
    QString text = AStatement.ColumnText(ACol);
    // "{AB-12}" becomes "ab-12", so uids stored in different spellings can be compared as plain
    // text.
    if (AField.DataType == ftGuid) {
        text.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        text = text.toLower();
    }
    return text;
}

// Defines the columns before the first row is read, so a query without rows still leaves its names
// and types in the table. The returned text repeats the rows for callers that keep no table: the
// rows "1|a" and "2|b" give "1|a~2|b".
QString RunQuery(TSqliteStatement& AStatement, TStringTable* ATable)
{
    QStringList names;
    QStringList types;
    QList<TFieldDef> fields;
    for (int i = 0; i < AStatement.ColumnCount(); ++i) {
        // The field type comes from the column's declaration in the schema, not from the values.
        // An expression such as count(*) has no declared type in SQLite.
        fields << FieldDefFromDecl(AStatement.ColumnName(i), AStatement.ColumnDeclType(i));
        names << fields.last().Name;
        types << FieldtypeToString(fields.last(), false);
    }
    ATable->DefineColumns(names.join(QLatin1Char('|')));
    ATable->DefineTypes(types.join(QLatin1Char('|')));
    // Rows are added one by one rather than through the "~"-joined text, so a
    // value holding "~" stays in its cell instead of starting a new row.
    QStringList rows;
    while (AStatement.Step()) {
        QStringList cells;
        for (int i = 0; i < fields.size(); ++i)
            cells << CellText(AStatement, i, fields.at(i));
        rows << cells.join(QLatin1Char('|'));
    }
    // Comes after the last Step, so an error while reading leaves the function before this call is
    // reached.
    ATable->Clear();
    ATable->AddStrings(rows);
    return rows.join(QLatin1Char('~'));
}

// Here the table is input, not output. With columns defined the statement runs once for each row,
// so a table that has columns but no rows runs nothing; without columns the statement runs exactly
// once.
QString RunCommand(TSqliteStatement& AStatement, const QString& ASql, TStringTable* ATable)
{
    // SQLite has no output parameters: ":RES_STRING" and ":RES_CLOB" are bound
    // as null and their values come back empty.
    const QString upper = ASql.toUpper();
    // The blank is part of the search text, so a marker counts only when a space follows it.
    const bool resString = upper.contains(QLatin1String(":RES_STRING "));
    const bool resClob = upper.contains(QLatin1String(":RES_CLOB "));
    const int columns = ATable->Columns().Count();
    if (columns > 0) {
        for (int row = 0; row < ATable->Count(); ++row) {
            // SQLite keeps bindings across a reset. Clearing them as well makes sure that no value
            // of the previous row is carried into this one.
            AStatement.Reset();
            AStatement.ClearBindings();
            for (int j = 1; j <= columns; ++j) {
                // Markers count from 1 and cells from 0: the row "7|x" binds "7" to ":var1" and
                // "x" to ":var2". A column without a marker in the statement is skipped.
                const int index = AStatement.ParamIndex(QStringLiteral("var") + QString::number(j));
                if (index > 0)
                    AStatement.BindText(index, ATable->GetCell(row, j - 1));
            }
            AStatement.Execute();
        }
    } else {
        AStatement.Execute();
    }
    // The bar separates two empty values, so a caller that splits the result finds both. With one
    // marker or none the result is empty.
    if (resString && resClob)
        return QStringLiteral("|");
    return QString();
}

QString ExecSqlCore(TSqliteConnection* AConnection, const QString& ASql, TStringTable* AStringTable,
                    const QString& AParams)
{
    ZASSERT(AConnection);
    ZASSERT(AStringTable);
    const QString command = Command(ASql);
    QString result;
    if (command == QLatin1String("INSERT") || command == QLatin1String("UPDATE")) {
        const int count = CountParams(ASql, AParams);
        // Tested before the statement is prepared, so nothing has run when 21 markers raise the
        // error. Queries do not raise it: they bind the first 20 markers and leave the rest
        // unbound.
        if (count > MaxSqlParams)
            throw Exception(QStringLiteral("ExecSql:Too much Parameter (") + QString::number(count) +
                            QStringLiteral(")"));
        TSqliteStatement statement(*AConnection, ASql);
        // SQLite compiles only the first statement of a text. Without this test a second one would
        // be dropped unnoticed.
        if (statement.HasTail())
            throw Exception(QStringLiteral("ExecSql:Only one statement allowed"));
        BindParams(statement, count, AParams);
        statement.Execute();
        // SQLite keeps this count for the latest write only, so it has to be read before another
        // statement changes rows on the connection.
        result = QString::number(AConnection->Changes());
    } else {
        TSqliteStatement statement(*AConnection, ASql);
        if (statement.HasTail())
            throw Exception(QStringLiteral("ExecSql:Only one statement allowed"));
        const bool pragmaSet = command == QLatin1String("PRAGMA") && ASql.contains(QLatin1Char('='));
        if (pragmaSet) {
            statement.Execute();
        } else if (command == QLatin1String("SELECT") || command == QLatin1String("PRAGMA") ||
                   command == QLatin1String("SHOW")) {
            BindParams(statement, std::min(CountParams(ASql, AParams), MaxSqlParams), AParams);
            result = RunQuery(statement, AStringTable);
        } else {
            result = RunCommand(statement, ASql, AStringTable);
        }
    }
    // The rows came from the database or served as input, so they do not count as edits. An
    // exception skips this line and leaves the flag as it was.
    AStringTable->SetHasChanged(false);
    return result;
}

// Identifier comparison as SQLite does it: ASCII letters without regard to case.
bool SameIdent(const QString& A, const QString& B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// A column of the merge target. BatchMerge finds existing rows by the key columns and writes the
// others.
struct TTargetColumn
{
    QString Name;
    bool Key = false;
};

QList<TTargetColumn> TargetColumns(TSqliteConnection* AConnection, const QString& ATable)
{
    TSqliteStatement info(*AConnection, QStringLiteral("pragma table_info(") + QuoteIdent(ATable) + ")");
    QList<TTargetColumn> columns;
    // In table_info, column 1 is the name and column 5 the place within the primary key, counted
    // from 1, or 0 outside it. In a key of two columns the places are 1 and 2, so both are marked
    // as key.
    while (info.Step())
        columns << TTargetColumn{info.ColumnText(1), info.ColumnText(5).toInt() > 0};
    // SQLite raises no error for an unknown table here but returns no rows, so an empty list means
    // that the table is missing.
    if (columns.isEmpty())
        throw Exception(QStringLiteral("BatchMerge:Table ") + ATable + QStringLiteral(" not found"));
    return columns;
}

// Turns a cell into the value that is stored. A date that cannot be read becomes a null value
// without an error, while a malformed integer throws and so stops the conversion of the whole
// table. Types without a case of their own pass through as text.
QVariant FieldValue(const TFieldDef& AField, const QString& ACell)
{
    switch (AField.DataType) {
    case ftDate: {
        const QDate date = MyStrToDate(ACell);
        return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
    }
    case ftDateTime:
    case ftTimeStamp: {
        const QDateTime stamp = MyStrToDateTime(ACell);
        // Every part has a fixed width and the largest unit comes first, so comparing the stored
        // texts also compares the times.
        return stamp.isValid() ? QVariant(stamp.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
                               : QVariant();
    }
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftShortint:
    case ftWord:
    case ftLongWord:
    case ftByte:
    case ftAutoInc: {
        // A blank cell is null rather than 0. Spaces around a number are accepted, so " 12 " gives
        // 12, but "12x" throws.
        if (ACell.trimmed().isEmpty())
            return QVariant();
        bool ok = false;
        const qint64 value = ACell.trimmed().toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'") + ACell +
                                QStringLiteral("' is not a valid integer value"));
        return QVariant(value);
    }
    case ftFloat:
    case ftSingle:
    case ftExtended:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return ACell.trimmed().isEmpty() ? QVariant() : QVariant(MyStrToFloat(ACell));
    case ftBoolean:
        // SQLite has no boolean storage class, so the value is kept as 1 or 0.
        return ACell.trimmed().isEmpty() ? QVariant() : QVariant(qint64(StrToBoolean(ACell) ? 1 : 0));
    default:
        return QVariant(ACell);
    }
}

} // namespace

// Needed wherever a name goes into a statement, since SQLite can bind values but not identifiers.
// Quoting also admits names with spaces and reserved words such as order.
QString QuoteIdent(const QString& AName)
{
    QString name = AName;
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// ---------------------------------------------------------------------------
// ExecSql

QString ExecSql(TSqliteConnection* AConnection, const QString& ASql, TStringTable* AStringTable,
                const QString& AParams)
{
    try {
        return ExecSqlCore(AConnection, ASql, AStringTable, AParams);
    } catch (const Exception& e) {
        // The statement is logged with its markers, not with the values of AParams. The bare throw
        // below passes on the same exception object, so callers can still catch it by its own
        // type.
        LogE(QStringLiteral("ExecSql:") + e.message());
        LogE(QStringLiteral("-->:") + ASql);
        throw;
    }
}

QString ExecSql(TSqliteConnection* AConnection, const QString& ASql, TThreadStringTable* AStringTable,
                const QString& AParams)
{
    ZASSERT(AStringTable);
    // The lock covers the whole run, because the statement may read the table's rows as well as
    // replace them.
    TStringTable* table = AStringTable->LockList();
    try {
        const QString result = ExecSql(AConnection, ASql, table, AParams);
        AStringTable->UnlockList();
        return result;
    } catch (...) {
        AStringTable->UnlockList();
        throw;
    }
}

QString ExecSql(TSqliteConnection* AConnection, const QString& ASql, const QString& AParams)
{
    // The scratch table has no columns, so a statement that goes to RunCommand runs once.
    TStringTable table;
    const QString result = ExecSql(AConnection, ASql, &table, AParams);
    // INSERT and UPDATE leave the scratch table empty, so their count of changed rows is returned
    // instead.
    return table.Count() > 0 ? table.ToStringList().join(QLatin1Char('~')) : result;
}

// ---------------------------------------------------------------------------

void ExecScript(TSqliteConnection* AConnection, const QString& ASql)
{
    // Tested before the connection is asserted, so an empty script does nothing even without a
    // connection.
    if (ASql.isEmpty())
        return;
    ZASSERT(AConnection);
    try {
        RunScript(*AConnection, ASql);
    } catch (const Exception&) {
        LogE(QStringLiteral("ExecScript:TotalErrors=1"));
        throw;
    }
}

int GetUserVersion(TSqliteConnection* AConnection)
{
    ZASSERT(AConnection);
    if (AConnection->DriverName().compare(QLatin1String("Sqlite"), Qt::CaseInsensitive) != 0)
        return 0;
    const QString version = ExecSql(AConnection, QStringLiteral("pragma user_version"));
    if (version.isEmpty())
        return 0;
    bool ok = false;
    const int value = version.toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'") + version + QStringLiteral("' is not a valid integer value"));
    return value;
}

bool TableExists(TSqliteConnection* AConn, const QString& ATable)
{
    // The program keeps all database work on the user-interface thread.
    ZASSERT(IsMainThread());
    ZASSERT(AConn);
    TStringTable names;
    // The names are fetched and compared here, so ATable never becomes part of the statement.
    ExecSql(AConn, QStringLiteral("select name from sqlite_master where type in ('table', 'view')"), &names);
    const QString wanted = ATable.trimmed();
    for (int i = 0; i < names.Count(); ++i) {
        if (names.GetStrings(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void DeleteTables(TSqliteConnection* AConn, const QString& ATables)
{
    // Empty pieces are skipped: "a, b,,c" clears a, b and c. No transaction is opened around the
    // loop, so a failure at b leaves a already cleared unless the caller has opened one.
    for (const QString& piece : ATables.split(QLatin1Char(','))) {
        if (!piece.trimmed().isEmpty())
            ExecSql(AConn, QStringLiteral("delete from ") + QuoteIdent(piece.trimmed()));
    }
}

void CopyFieldDefs(TSqliteConnection* AConnection, const QString& ATableNameSql, TMemTable& AToTable)
{
    ZASSERT(AConnection);
    QString sql;
    // "select a from t" becomes "select a from t where 1 = 0". Anything that does not begin with
    // select is taken as a table name and quoted.
    if (Command(ATableNameSql) == QLatin1String("SELECT"))
        // Any letter case: a capital "WHERE" followed by a second where clause would not parse.
        sql = ATableNameSql.contains(QLatin1String("where"), Qt::CaseInsensitive)
                  ? ATableNameSql
                  : ATableNameSql + QStringLiteral(" where 1 = 0");
    else
        sql = QStringLiteral("select * from ") + QuoteIdent(ATableNameSql.trimmed()) +
              QStringLiteral(" where 1 = 0");
    // The statement is prepared but never stepped. SQLite knows the columns after preparing, so no
    // row is read.
    TSqliteStatement query(*AConnection, sql);
    // Reached only when the statement could be prepared, so a wrong table name leaves AToTable as
    // it was.
    AToTable.Clear();
    for (int i = 0; i < query.ColumnCount(); ++i)
        AToTable.FieldDefs << FieldDefFromDecl(query.ColumnName(i), query.ColumnDeclType(i));
}

void TableLoadFromResource(TSqliteConnection* AConnection, const QString& AName)
{
    ZASSERT(!AConnection || !AName.isEmpty());
    TStringTable table;
    table.SetText(LoadTextFromResourceByName(AName));
    // The first line names the columns and has to leave the rows, or it would be merged as a
    // record: "id|name" and "1|x" leave one row.
    if (table.Count() > 0) {
        table.DefineColumns(table.GetStrings(0));
        table.Delete(0);
    }
    // Loading again updates the rows whose key is already there instead of adding them twice.
    if (AConnection)
        BatchMerge(table, AConnection, AName, true, TBatchMoveMode::dmAppendUpdate);
}

// ---------------------------------------------------------------------------
// Merging

int BatchMerge(TMemTable& ASource, TSqliteConnection* AConnection, const QString& ATableNameSql,
               bool AUseBatchMove, TBatchMoveMode AMode)
{
    ZASSERT(AConnection);
    const QString tableName = SqlExtractTableName(ATableNameSql);
    const QList<TTargetColumn> target = TargetColumns(AConnection, tableName);
    // Each source field goes to the target column of the same name.
    QList<int> fields;
    QStringList keys;
    QStringList others;
    QList<int> keyFields;
    QList<int> otherFields;
    // Target columns that the source lacks are left out of the statements: an insert gives them
    // their default, and an update leaves them untouched.
    for (const TTargetColumn& column : target) {
        const int field = ASource.FieldIndex(column.Name);
        if (field < 0)
            continue;
        (column.Key ? keys : others) << QuoteIdent(column.Name);
        (column.Key ? keyFields : otherFields) << field;
    }
    // The reverse check: a source field unknown to the target raises an error instead of losing
    // its values silently. It comes before the transaction, so nothing has been written yet.
    for (const TFieldDef& def : ASource.FieldDefs) {
        if (std::none_of(target.begin(), target.end(),
                         [&](const TTargetColumn& c) { return SameIdent(c.Name, def.Name); }))
            throw Exception(QStringLiteral("BatchMerge:Field ") + def.Name +
                            QStringLiteral(" not found in ") + tableName);
    }
    // Without AUseBatchMove the caller's AMode is ignored.
    const TBatchMoveMode mode = AUseBatchMove ? AMode : TBatchMoveMode::dmAppendUpdate;
    // When this is false, no record counts as found. With no key column in the source,
    // dmAppendUpdate therefore inserts every record, while dmUpdate and dmDelete write nothing.
    const bool byKey =
        !keys.isEmpty() && mode != TBatchMoveMode::dmAppend && mode != TBatchMoveMode::dmAlwaysInsert;

    const QString table = QuoteIdent(tableName);
    QStringList keyTests;
    for (const QString& key : keys)
        keyTests << key + QStringLiteral(" = ?");
    const QString where = QStringLiteral(" where ") + keyTests.join(QStringLiteral(" and "));
    // Keys come first here, and the insert below binds its values in this same order. The update
    // has the reverse order, because its set list stands before the where clause.
    QStringList allColumns = keys + others;
    QStringList marks;
    for (int i = 0; i < allColumns.size(); ++i)
        marks << QStringLiteral("?");
    QStringList sets;
    for (const QString& other : others)
        sets << other + QStringLiteral(" = ?");

    int processed = 0;
    int inserted = 0;
    int updated = 0;
    int deleted = 0;
    // Leaving the function by an exception before Commit undoes the whole merge. Declared ahead of
    // the statements, it is destroyed after them, so none is still open when the transaction ends.
    TSqliteTransaction transaction(*AConnection);
    TSqliteStatement insert(*AConnection, QStringLiteral("insert into ") + table + " (" +
                                              allColumns.join(", ") + ") values (" + marks.join(", ") + ")");
    std::unique_ptr<TSqliteStatement> exists;
    std::unique_ptr<TSqliteStatement> update;
    std::unique_ptr<TSqliteStatement> remove;
    if (byKey) {
        exists = std::make_unique<TSqliteStatement>(*AConnection, "select 1 from " + table + where);
        // With nothing but key columns the set list would be empty and the statement would not
        // parse, so update stays null.
        if (!sets.isEmpty())
            update = std::make_unique<TSqliteStatement>(*AConnection, "update " + table + " set " +
                                                                          sets.join(", ") + where);
        remove = std::make_unique<TSqliteStatement>(*AConnection, "delete from " + table + where);
    }
    // AFirst is the number of the first key placeholder: 1 for the insert, lookup and delete, and
    // the place after the set values for the update.
    auto bindKeys = [&](TSqliteStatement& AStatement, int ARecord, int AFirst) {
        for (int i = 0; i < keyFields.size(); ++i)
            AStatement.Bind(AFirst + i, ASource.Value(ARecord, keyFields[i]));
    };

    for (int record = 0; record < ASource.RecordCount(); ++record) {
        ++processed;
        bool found = false;
        if (byKey) {
            // The lookup runs anew for each record and sees the rows written before it. Two
            // records with the same new key thus give one insert and one update under
            // dmAppendUpdate.
            exists->Reset();
            bindKeys(*exists, record, 1);
            found = exists->Step();
            // Step stopped at the first match; the reset ends that read before the same table is
            // written.
            exists->Reset();
        }
        if (mode == TBatchMoveMode::dmDelete) {
            if (found) {
                remove->Reset();
                bindKeys(*remove, record, 1);
                remove->Execute();
                ++deleted;
            }
        } else if (found) {
            if (update) {
                update->Reset();
                for (int i = 0; i < otherFields.size(); ++i)
                    update->Bind(i + 1, ASource.Value(record, otherFields[i]));
                // With two fields in the set list, the keys start at placeholder 3.
                bindKeys(*update, record, int(otherFields.size()) + 1);
                update->Execute();
            }
            // Counts matched records, so it also rises when there was no other column to write.
            ++updated;
        } else if (mode != TBatchMoveMode::dmUpdate) {
            insert.Reset();
            bindKeys(insert, record, 1);
            // With one key field, the other fields start at placeholder 2: 1 + 0 + 1.
            for (int i = 0; i < otherFields.size(); ++i)
                insert.Bind(int(keyFields.size()) + i + 1, ASource.Value(record, otherFields[i]));
            insert.Execute();
            ++inserted;
        }
    }
    transaction.Commit();

    // The mode is dmAppendUpdate here, so each record was either inserted or updated and the sum
    // equals the number processed.
    if (!AUseBatchMove)
        return inserted + updated;
    LogI(QStringLiteral("BatchMerge ") + ATableNameSql + QStringLiteral(":Processed=") +
         QString::number(processed) + QStringLiteral(";Inserted=") + QString::number(inserted) +
         QStringLiteral(";Updated=") + QString::number(updated) + QStringLiteral(";Deleted=") +
         QString::number(deleted));
    return processed;
}

int BatchMerge(TStringTable& ASource, TSqliteConnection* AConnection, const QString& ATableNameSql,
               bool AUseBatchMove, TBatchMoveMode AMode)
{
    try {
        TMemTable memTable;
        // All cells are converted before the first write, so a cell that cannot be read leaves the
        // target untouched.
        ToMemTable(ASource, AConnection, ATableNameSql, memTable);
        return BatchMerge(memTable, AConnection, ATableNameSql, AUseBatchMove, AMode);
    } catch (const Exception& e) {
        LogE(QStringLiteral(">-->-->-->"));
        LogE(QStringLiteral("BatchMerge:") + e.message());
        LogE(ASource.GetTextRange(-10, 0, false).Str);
        LogE(QStringLiteral("<--<--<--<"));
        throw;
    }
}

int BatchMerge(TThreadStringTable& ASource, TSqliteConnection* AConnection, const QString& ATableNameSql,
               bool AUseBatchMove, TBatchMoveMode AMode)
{
    TStringTable* table = ASource.LockList();
    try {
        const int result = BatchMerge(*table, AConnection, ATableNameSql, AUseBatchMove, AMode);
        ASource.UnlockList();
        return result;
    } catch (...) {
        ASource.UnlockList();
        throw;
    }
}

// ---------------------------------------------------------------------------

TMemTable& ToMemTable(const TStringTable& ATable, TMemTable& AMemTable)
{
    if (AMemTable.FieldCount() == 0)
        throw Exception(QStringLiteral("ToMemTable:No structure in MemTable defined."));
    if (ATable.Columns().Count() == 0)
        throw Exception(QStringLiteral("ToMemTable:No structure in StringTable defined."));
    // Removes the old records only; the field definitions are still needed below.
    AMemTable.EmptyDataSet();
    const int columns = ATable.ColCount();
    QList<int> fields;
    for (int i = 0; i < columns; ++i) {
        // Columns are matched to fields by name once, before the first row, so their order may
        // differ from that of the fields and an unknown column fails before any record is added.
        const int field = AMemTable.FieldIndex(ATable.ColName(i));
        if (field < 0)
            throw Exception(QStringLiteral("ToMemTable:Field '") + ATable.ColName(i) +
                            QStringLiteral("' not found"));
        fields << field;
    }
    for (int row = 0; row < ATable.Count(); ++row) {
        const int record = AMemTable.Append();
        for (int i = 0; i < columns; ++i) {
            const TFieldDef& def = AMemTable.FieldDefs.at(fields[i]);
            AMemTable.SetValue(record, fields[i], FieldValue(def, ATable.GetCell(row, i)));
        }
    }
    return AMemTable;
}

TMemTable& ToMemTable(const TStringTable& ATable, TSqliteConnection* AConnection,
                      const QString& ATableNameSql, TMemTable& AMemTable)
{
    // Has to come first, because the other ToMemTable refuses a table without fields and takes the
    // type of each cell from them.
    CopyFieldDefs(AConnection, ATableNameSql, AMemTable);
    return ToMemTable(ATable, AMemTable);
}

} // namespace zelvo
