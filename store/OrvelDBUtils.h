#pragma once

// The database file of the program and three text helpers that prepare SQL:
// placeholders, table names and field type names.

#include <QString>

namespace zelvo {

// Where the database lives.
struct TLocalDatabase
{
    QString FileName;
    QString Path;
    // Must stay empty (nothing sets it); see TSqliteConnection.
    QString Password;
    // Delete an existing file at every start; nothing sets it.
    bool Replace = false;

    // AFileName, or the executable's name without extension + ".db" when empty.
    static TLocalDatabase Create(const QString& APath, const QString& AFileName);
    QString GetFullName() const;
    QString GetFullBackupName() const { return GetFullName() + QStringLiteral(".backup"); }
};

// The database of this program, set by the unit initialisation of DataModuleU.
extern TLocalDatabase GLocalDatabase;

// Field types by their position in the list below; FieldtypeToString names them.
enum TFieldType
{
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftBytes = 12,
    ftVarBytes = 13,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftWideString = 24,
    ftLargeint = 25,
    ftGuid = 35,
    ftTimeStamp = 36,
    ftFMTBcd = 37,
    ftWideMemo = 39,
    ftLongWord = 42,
    ftShortint = 43,
    ftByte = 44,
    ftExtended = 45,
    ftSingle = 51,
};

// One field of a result set or an in-memory table.
struct TFieldDef
{
    QString Name;
    int DataType = ftUnknown;
    int Size = 0; // characters of a sized text type, 0 otherwise
};

// The field type for an SQLite declared column type. SQLite keeps any type
// name; the mapping follows its affinity rules and picks the closest position:
//   "" (an expression)                 -> ftWideString (text, as every cell is read)
//   BOOL, BOOLEAN, BIT                 -> ftBoolean
//   TINYINT -> ftShortint, SMALLINT / INT2 -> ftSmallint,
//   BIGINT / INT8 / UNSIGNED BIG INT   -> ftLargeint, any other "INT" -> ftInteger
//   GUID, UUID, UNIQUEIDENTIFIER       -> ftGuid
//   DATETIME -> ftDateTime, TIMESTAMP -> ftTimeStamp, DATE -> ftDate, TIME -> ftTime
//   CLOB, MEMO, NTEXT, LONGTEXT        -> ftWideMemo
//   CHAR, VARCHAR, NCHAR, TEXT, ...    -> ftWideString with the size in brackets, if any
//   BLOB, BINARY, VARBINARY            -> ftBlob
//   REAL, FLOAT, DOUBLE                -> ftFloat; SINGLE -> ftSingle
//   MONEY, CURRENCY -> ftCurrency; DECIMAL / NUMERIC -> ftFMTBcd
//   anything else                      -> ftWideString
TFieldDef FieldDefFromDecl(const QString& AName, const QString& ADeclType);

// The display name of a field type ("WIDE STRING", "LARGEINT", ...); with
// AShowSize and a size above 0, " (size)" follows. Unknown positions give
// "UNKNOWN DATA TYPE".
QString FieldtypeToString(int ADataType, int ASize, bool AShowSize);
QString FieldtypeToString(const TFieldDef& Fld, bool ShowSize);

// Replaces the placeholders of a script: ":downloadlast" by the program name,
// "_", today as yyyymmdd and "01"; ":uid0" .. ":uid99" each by one fresh uid
// in single quotes, shared by all occurrences of that number.
QString SqlParseUids(const QString& AString);
// The table of "select ... from <table> ..."; any other text is the name itself.
QString SqlExtractTableName(const QString& ATableNameSql);

void InitOrvelDBUtils();
void FinalizeOrvelDBUtils();

} // namespace zelvo
