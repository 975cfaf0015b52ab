#include "OrvelDBUtils.h"

#include "OrvelFileUtils.h"
#include "OrvelUtils.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace zelvo {

TLocalDatabase GLocalDatabase;

TLocalDatabase TLocalDatabase::Create(const QString& APath, const QString& AFileName)
{
    TLocalDatabase db;
    db.FileName =
        AFileName.isEmpty() ? QFileInfo(ExeName()).completeBaseName() + QStringLiteral(".db") : AFileName;
    db.Path = APath;
    return db;
}

QString TLocalDatabase::GetFullName() const
{
    // Without a path the bare file name is returned and stays relative to the working directory.
    // If the name is empty too, the result is empty and ConfigConn sets no Database parameter.
    if (Path.isEmpty())
        return FileName;
    return QDir::cleanPath(AddPathDelim(Path) + FileName);
}

// ---------------------------------------------------------------------------
// Field types

namespace {

// Indexed by the TFieldType value, so names without a matching enum constant must keep their
// place: position 24 is the name of ftWideString and 51 that of ftSingle. Inserting or removing an
// entry would shift the names behind it.
const char* const FieldTypeNames[] = {
    "UNKNOWN",
    "CHAR",
    "SMALLINT",
    "INTEGER",
    "WORD",
    "BOOLEAN",
    "FLOAT",
    "CURRENCY",
    "BCD",
    "DATE",
    "TIME",
    "DATETIME",
    "BYTES",
    "VARBYTES",
    "AUTOINC",
    "BLOB",
    "MEMO",
    "GRAPHIC",
    "FORMATTED MEMO",
    "PARADOX OLE",
    "DBASE OLE",
    "TYPED BINARY",
    "CURSOR (ORACLE)",
    "FIXED CHAR",
    "WIDE STRING",
    "LARGEINT",
    "ABSTRACT DATA TYPE",
    "ARRAY",
    "REFERENCE",
    "DATA SET",
    "ORACLE 8 - BLOB",
    "ORACLE 8 - CLOB",
    "VARIANT",
    "INTERFACE",
    "DISPATCH - REFERENCE",
    "GUID",
    "TimeStamp",
    "FMTBcd",
    "FixedWideChar",
    "WideMemo",
    "OraTimeStamp",
    "OraInterval",
    "LongWord",
    "Shortint",
    "Byte",
    "Extended",
    "Connection",
    "Params",
    "Stream",
    "TimeStampOffset",
    "Object",
    "Single",
};

constexpr int FieldTypeCount = int(sizeof(FieldTypeNames) / sizeof(FieldTypeNames[0]));

} // namespace

TFieldDef FieldDefFromDecl(const QString& AName, const QString& ADeclType)
{
    TFieldDef def;
    def.Name = AName;
    const QString decl = ADeclType.trimmed().toUpper();
    static const QRegularExpression sizePattern(QStringLiteral("\\(\\s*(\\d+)"));
    const QRegularExpressionMatch size = sizePattern.match(decl);
    const QString base = decl.left(decl.indexOf(QLatin1Char('('))).trimmed();
    auto has = [&](const char* AWord) { return base.contains(QLatin1String(AWord)); };
    auto is = [&](std::initializer_list<const char*> AWords) {
        for (const char* word : AWords) {
            if (base == QLatin1String(word))
                return true;
        }
        return false;
    };

    // A declaration without a type matches nothing below and is a text.
    if (is({"BOOL", "BOOLEAN", "BIT"}))
        def.DataType = ftBoolean;
    else if (is({"TINYINT"}))
        def.DataType = ftShortint;
    else if (is({"SMALLINT", "INT2"}))
        def.DataType = ftSmallint;
    else if (is({"BIGINT", "INT8", "UNSIGNED BIG INT"}))
        def.DataType = ftLargeint;
    else if (has("INT"))
        def.DataType = ftInteger;
    else if (is({"GUID", "UUID", "UNIQUEIDENTIFIER"}))
        def.DataType = ftGuid;
    else if (has("DATETIME"))
        def.DataType = ftDateTime;
    else if (has("TIMESTAMP"))
        def.DataType = ftTimeStamp;
    else if (has("DATE"))
        def.DataType = ftDate;
    else if (has("TIME"))
        def.DataType = ftTime;
    else if (is({"CLOB", "MEMO", "NTEXT", "LONGTEXT", "MEDIUMTEXT"}))
        def.DataType = ftWideMemo;
    else if (has("CHAR") || has("CLOB") || has("TEXT"))
        // NOLINTNEXTLINE(bugprone-branch-clone): a text, before "BLOB" or "BINARY" below can claim it
        def.DataType = ftWideString;
    else if (has("BLOB") || has("BINARY"))
        def.DataType = ftBlob;
    else if (has("SINGLE"))
        def.DataType = ftSingle;
    else if (has("REAL") || has("FLOA") || has("DOUB"))
        def.DataType = ftFloat;
    else if (has("MONEY") || has("CURRENCY"))
        def.DataType = ftCurrency;
    else if (has("DEC") || has("NUMERIC"))
        def.DataType = ftFMTBcd;
    else
        def.DataType = ftWideString;

    if (def.DataType == ftWideString && size.hasMatch())
        def.Size = size.captured(1).toInt();
    return def;
}

QString FieldtypeToString(int ADataType, int ASize, bool AShowSize)
{
    // The range check also covers negative values. Position 24 with size 40 gives "WIDE STRING
    // (40)", with size 0 just "WIDE STRING".
    QString name = ADataType >= 0 && ADataType < FieldTypeCount
                       ? QString::fromLatin1(FieldTypeNames[ADataType])
                       : QStringLiteral("UNKNOWN DATA TYPE");
    if (AShowSize && ASize > 0)
        name += QStringLiteral(" (") + QString::number(ASize) + QStringLiteral(")");
    return name;
}

QString FieldtypeToString(const TFieldDef& Fld, bool ShowSize)
{
    return FieldtypeToString(Fld.DataType, Fld.Size, ShowSize);
}

// ---------------------------------------------------------------------------
// SQL text helpers

QString SqlParseUids(const QString& AString)
{
    QString result = AString;
    const QString downloadLast = QStringLiteral(":downloadlast");
    if (result.contains(downloadLast, Qt::CaseInsensitive)) {
        const QString name = QFileInfo(ExeName()).completeBaseName() + QStringLiteral("_") +
                             QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("01");
        result.replace(downloadLast, name, Qt::CaseInsensitive);
    }
    // Rising order of n, plain replacement: ":uid1" is also replaced inside ":uid10".
    const QString uid = QStringLiteral(":uid");
    // Ends as soon as no marker is left. GetUid is called once for a number that occurs, and
    // replace puts that one value in all its places.
    for (int n = 0; n < 100 && result.contains(uid, Qt::CaseInsensitive); ++n) {
        const QString marker = uid + QString::number(n);
        if (result.contains(marker, Qt::CaseInsensitive))
            result.replace(marker, QStr(GetUid()), Qt::CaseInsensitive);
    }
    return result;
}

QString SqlExtractTableName(const QString& ATableNameSql)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = ATableNameSql.split(blanks, Qt::SkipEmptyParts);
    // Text that does not begin with the word select, empty text included, comes back unchanged
    // with its blanks.
    if (words.isEmpty() || words.first().compare(QLatin1String("select"), Qt::CaseInsensitive) != 0)
        return ATableNameSql;
    // The bound keeps i + 1 inside the list. "select * from ini order by rowid" gives "ini";
    // "select 1" has no from and ends with an empty name.
    for (int i = 1; i + 1 < words.size(); ++i) {
        if (words[i].compare(QLatin1String("from"), Qt::CaseInsensitive) == 0)
            return words[i + 1];
    }
    return QString();
}

void InitOrvelDBUtils()
{
    // InitDataModuleU assigns the real location, which must be in place before a data module is
    // constructed, since the constructor reads it.
    GLocalDatabase = TLocalDatabase();
}

void FinalizeOrvelDBUtils()
{
    GLocalDatabase = TLocalDatabase();
}

} // namespace zelvo
