#pragma once

// The string tables: TStringTable, the one tabular container of the program
// (rows of cells joined by "|", named and optionally typed columns), its JSON
// and grid forms, and TThreadStringTable, the same behind a re-entrant lock.

#include "OrvelStringList.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QTableWidget;

namespace zelvo {

// ---------------------------------------------------------------------------
// JSON as the servers write it: member order and the number text as written
// are kept (parsed with RapidJSON, numbers taken as their raw text).

struct TJsonMember;

// Nesting deeper than this is refused as invalid JSON: no server reply comes near it, and it
// keeps hostile input from exhausting the stack.
constexpr int KMaxJsonDepth = 256;

class TJsonValue
{
public:
    enum class TKind
    {
        Null,
        False,
        True,
        Number,
        String,
        Array,
        Object
    };

    TJsonValue() = default;
    static TJsonValue MakeString(const QString& AText);
    // ANumber is the number exactly as written in JSON.
    static TJsonValue MakeNumber(const QString& ANumber);
    static TJsonValue MakeBool(bool AValue);
    static TJsonValue MakeArray();
    static TJsonValue MakeObject();

    TKind Kind() const { return FKind; }
    bool IsObject() const { return FKind == TKind::Object; }
    bool IsArray() const { return FKind == TKind::Array; }
    // The content of a string, or a number as written; empty otherwise.
    const QString& Text() const { return FText; }

    const std::vector<TJsonValue>& Elements() const { return FElements; }
    void Append(TJsonValue AValue);
    const std::vector<TJsonMember>& Members() const { return FMembers; }
    void AddMember(const QString& AName, TJsonValue AValue);
    // The first member named exactly AName; nullptr when there is none.
    const TJsonValue* Member(const QString& AName) const;

    // Compact JSON text (UTF-8).
    QByteArray ToJsonText() const;
    // Parses UTF-8 JSON text; no value for text that is not valid JSON.
    static std::optional<TJsonValue> Parse(const QByteArray& AUtf8);

private:
    TKind FKind = TKind::Null;
    QString FText;
    std::vector<TJsonValue> FElements;
    std::vector<TJsonMember> FMembers;
};

struct TJsonMember
{
    QString Name;
    TJsonValue Value;
};

// One JSON object flattened into "v1|v2|...": strings without quotes, numbers
// as written, true/false, null and nested values empty. Raises an Exception
// for text that is not JSON and EInvalidCast for JSON that is not an object.
QString JsonToDelimitedString(const QString& AJson);
QString JsonToDelimitedString2(const TJsonValue& AJson);

// ---------------------------------------------------------------------------
// TStringTable

// Result of GetTextRange: the index of the last row included, and the text.
struct TIntStr
{
    int Int = 0;
    QString Str;
};

// One sort key per row during SortByColumn.
struct TSortRecord
{
    int SortInteger = 0;
    QString SortString;
    int SortLine = 0;
};

class TStringTable : public TStringList
{
public:
    TStringTable();
    explicit TStringTable(const QString& ACols);
    ~TStringTable() override;

    // Columns -------------------------------------------------------------
    const TStringList& Columns() const { return *AColumns; }
    // Column names split at "|"; a piece starting with '"' is a quoted name.
    void DefineColumns(const QString& ACols);
    void DefineTypes(const QString& ATypes);
    void AddColumn(const QString& ACol);
    // Case-insensitive; -1 when ACol is not a column.
    int ColIndex(const QString& ACol) const;
    // ColIndex + 1, the word number of ExtractWord; 0 when not a column.
    int ColIndexSucc(const QString& ACol) const;
    // Raises "Invalid columnname.<name>" for an unknown name.
    QString ColType(const QString& ACol) const;
    // With "|": the number of names, else the cells of row 0; 0 for neither.
    int ColCount() const;
    QString ColName(int ACol) const;

    QChar ColDelimiter() const { return FColDelimiter; }
    // Any delimiter other than "|" switches to quoted cells.
    void SetColDelimiter(QChar ADelimiter);
    QString IndexField() const { return FIndexField; }
    void SetIndexField(const QString& AIndexField) { FIndexField = AIndexField; }
    bool HasChanged() const { return FHasChanged; }
    void SetHasChanged(bool AHasChanged) { FHasChanged = AHasChanged; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString& AFileName) { FFileName = AFileName; }

    // Cells (0-based) ------------------------------------------------------
    // A cell past the row's last piece reads as ""; column -1 raises
    // "ExtractWord invalid N" (so does every unknown column name).
    virtual QString GetCell(int ARow, int ACol) const;
    // Replaces exactly one cell and keeps every delimiter of the row; a short
    // row is extended with empty cells. Raises "Invalid column (N)." outside 0..ColCount-1.
    virtual void SetCell(int ARow, int ACol, const QString& AValue);
    QString GetCellByName(int ARow, const QString& ACol) const;
    void SetCellByName(int ARow, const QString& ACol, const QString& AValue);
    // The row whose IndexField column equals AIndex; "No Indexfield defined."
    // without an IndexField, a list index error when AIndex is not found.
    QString GetCellByIndex(const QString& AIndex, const QString& ACol) const;
    void SetCellByIndex(const QString& AIndex, const QString& ACol, const QString& AValue);
    // Cell ACol of the value of the name=value row named AKey.
    QString CellByKey(const QString& AKey, int ACol) const;
    QString CellByKey(int AKey, int ACol) const;
    // AKey is a row number; EConvertError when it is not an integer.
    QString CellByKeyName(const QString& AKey, const QString& ACol) const;
    QString CellByKeyName(int AKey, const QString& ACol) const;
    void SetColConst(const QString& ACol, const QString& AValue);

    // Lookups --------------------------------------------------------------
    // First row whose cell equals AValue (trimmed, ignoring case); -1 if none.
    // Column -1 raises "IndexOfByColumn:Invalid ACol(-1)".
    int IndexOfByColumn(int ACol, const QString& AValue) const;
    int IndexOfByColumn(const QString& ACol, const QString& AValue) const;
    QString StringByColumn(int ACol, const QString& AValue) const;
    // Rows whose cell equals AValue after ASCII upper-casing (no trimming).
    int CountByColumn(int ACol, const QString& AValue) const;
    int CountByColumn(const QString& ACol, const QString& AValue) const;
    // Replaces the row with the same cell ACol as AString, or appends AString.
    int MergeByColumn(int ACol, const QString& AString);

    // Rows and copying -----------------------------------------------------
    // ColCount - 1 vertical bars.
    QString GetNewRecord() const;
    // Appends a row holding the pointer's value in decimal.
    int AddPointer(const void* P);
    // Copies cells by column name; ASourceRow -1 copies every row (with
    // ADestRow -1 into a cleared table). Returns the row written or the source's count.
    int AssignByColumns(const TStringTable& ATable, int ASourceRow, int ADestRow);
    // Row ASourceRow of ATable in this table's column layout (not stored).
    QString StringByColumns(const TStringTable& ATable, int ASourceRow) const;

    // Sorting and totals ---------------------------------------------------
    // Integer keys: Empty cells are 0, others must be 32-bit integers
    // (EConvertError, table unchanged). Text keys: ASCII case folding.
    void SortByColumn(int ACol, bool ATypeInteger, bool AAscending);
    void SortByColumn(const QString& ACol, bool ATypeInteger, bool AAscending);
    // Sum from AStartRow; AFilter "col=value" keeps rows whose cell equals
    // value exactly. Rows that fail to convert are skipped.
    float Summary(int ASummaryCol, int AStartRow = 0, const QString& AFilter = QString()) const;
    // One row "group|sum|count" per group (case-insensitive) into AResult, in
    // order of first appearance. Always returns -1.
    int GroupSummary(int AGroupCol, int AValueCol, TStringTable& AResult) const;
    int GroupSummary(int AGroupCol, int AValueCol, int AStartRow, TStringTable& AResult) const;
    int GroupSummary(int AGroupCol, int AValueCol, int AStartRow, const QString& AFilter,
                     TStringTable& AResult) const;

    // Files and text -------------------------------------------------------
    using TStringList::LoadFromFile;
    using TStringList::SaveToFile;
    // With AWithColumnNames the first line holds the column names.
    void LoadFromFile(const QString& AFileName, bool AWithColumnNames);
    void SaveToFile(const QString& AFileName, bool AWithColumnNames);
    // Rows AStartRow..AEndRow joined by CR LF; a negative start counts from
    // the end, an end of 0 means the last row.
    TIntStr GetTextRange(int AStartRow, int AEndRow, bool AWithColumnNames) const;
    // Every row to the information log as "<index>-><row>".
    void Dump() const;

    // Exchange forms -------------------------------------------------------
    // {"columns": "a|b", "lines": ["row", ...]}
    TJsonValue ToJson() const;
    // Parses AJson (non-ASCII characters become '?'); true when the status
    // is "ok" and at least one row was read. JSON that is not an object or
    // array raises EInvalidCast and leaves the table as it was.
    bool FromJson(const QString& AName, const QString& AJson);
    // Fills the table from a parsed object and returns "ok" or the error
    // text. An empty AName reads the default form (first member holds an
    // array of row objects), otherwise the named table AName.
    QString FromJson(const QString& AName, const TJsonValue* AJson);
    // Row 0 of the grid holds the column names, column 0 the row numbers. Defined in the
    // library of controls (widgets/OrvelClassesGrid.cpp), which a program showing a grid links.
    void ToTmsGrid(QTableWidget* AGrid) const;
    // Cell 0 / cell 1 of the value of the name=value row named Name.
    QString GetValuesValue(const QString& Name) const;
    QString GetValuesMeta(const QString& Name) const;
    // The value of Name continued over the following lines, joined by CR LF.
    QString GetValuesMultiLine(const QString& Name) const;

protected:
    void Changed() override;

private:
    bool QuotedMode() const { return FColDelimiter != QLatin1Char('|'); }
    QStringList QuotedCells(const QString& ARow) const;
    void FailInvalidColumn(int ACol) const;
    // FromJson(text) of the default form, read in one pass without a tree.
    bool FromJsonDefault(const QString& AJson, bool ABareArray);
    // The index of column ACol when lookups in it repeat without an edit
    // between them; nullptr while a plain scan is cheaper.
    const QHash<quint64, int>* LookupIndex(int ACol) const;
    void DropLookupIndexes() const;

    // The cells read from a row, with the row text they were cut from: they
    // hold while the row still shares that text (the entry keeps it alive, so
    // no other text can take its place). Known marks the cells read so far of
    // a "|" row; a quoted row is split whole and marks them all.
    struct TRowCells
    {
        QString Row;
        QStringList Cells;
        quint64 Known = 0;
    };
    static constexpr int KCachedColumns = 64;
    // The cache entry of row ARow, emptied when the row's text has changed.
    TRowCells& RowCells(int ARow) const;
    // The quoted cells of row ARow, split once while the row stays the same.
    const QStringList& CachedQuotedCells(int ARow) const;
    // First row per folded-key hash of one column, for the rows 0..Rows-1.
    struct TColumnIndex
    {
        int Col = 0;
        int Rows = 0;
        QHash<quint64, int> First;
    };

    std::unique_ptr<TStringList> AStringListCsv;
    std::unique_ptr<TStringList> AColumns;
    std::unique_ptr<TStringList> FTypes;
    QChar FColDelimiter = QLatin1Char('|');
    QString FIndexField;
    bool FHasChanged = false;
    QString FFileName;

    // Read caches: a table belongs to one thread at a time (TThreadStringTable
    // reads under its lock), so const reads may fill them.
    mutable std::vector<TRowCells> FCellCache;
    mutable std::vector<TColumnIndex> FLookupIndexes;
    // Edits() the indexes were built at, and the last plain scan's column and Edits().
    mutable quint64 FLookupEdits = 0;
    mutable int FLastScanCol = -1;
    mutable quint64 FLastScanEdits = 0;
};

// ---------------------------------------------------------------------------
// TThreadStringTable

class TThreadStringTable
{
public:
    TThreadStringTable();
    explicit TThreadStringTable(const QString& ACols);
    virtual ~TThreadStringTable();
    TThreadStringTable(const TThreadStringTable&) = delete;
    TThreadStringTable& operator=(const TThreadStringTable&) = delete;

    // Locking --------------------------------------------------------------
    // Re-entrant. While the application terminates (IsTerminating) no lock is
    // taken or released. Errors of the lock raise "TThreadStringTable.LockList:<message>".
    TStringTable* LockList() const;
    void UnlockList() const;
    bool Locked() const { return FLocked.load(); }
    // The inner table without locking.
    TStringList* AsList() const { return FStringTable.get(); }
    TStringTable* AsTable() const { return FStringTable.get(); }

    // Rows as text ---------------------------------------------------------
    int Add(const QString& S);
    int AddPointer(const void* P);
    int AddObject(const QString& S, QObject* AObject);
    void AddStrings(const TStringList& AStrings);
    void Insert(int AIndex, const QString& S);
    void Delete(int AIndex);
    void Clear();
    void Exchange(int AIndex1, int AIndex2);
    bool Find(const QString& S, int& AIndex) const;
    int IndexOf(const QString& S) const;
    int IndexOfName(const QString& AName) const;
    void Sort();
    QString GetText() const;
    void Assign(const TStringList& ASource);
    void LoadFromStream(QIODevice& AStream);
    void SaveToStream(QIODevice& AStream) const;
    int Count() const;
    int Capacity() const;
    void SetCapacity(int ACapacity);
    QString CommaText() const;
    void SetCommaText(const QString& AText);
    QString DelimitedText() const;
    void SetDelimitedText(const QString& AText);
    QChar Delimiter() const;
    void SetDelimiter(QChar ADelimiter);
    TDuplicates Duplicates() const;
    void SetDuplicates(TDuplicates ADuplicates);
    QString Text() const;
    void SetText(const QString& AText);
    QString GetStrings(int AIndex) const;
    void SetStrings(int AIndex, const QString& S);
    QObject* GetObject(int AIndex) const;
    void PutObject(int AIndex, QObject* AObject);
    QString GetNames(int AIndex) const;
    QString GetValues(const QString& AName) const;
    void SetValues(const QString& AName, const QString& AValue);
    QString GetValueFromIndex(int AIndex) const;
    void SetValueFromIndex(int AIndex, const QString& AValue);

    // Columns --------------------------------------------------------------
    void DefineColumns(const QString& ACols);
    void DefineTypes(const QString& ATypes);
    int ColIndex(const QString& ACol) const;
    int ColIndexSucc(const QString& ACol) const;
    QString ColType(const QString& ACol) const;
    QString ColName(int ACol) const;
    int ColCount() const;

    // Cells ----------------------------------------------------------------
    virtual QString GetCell(int ARow, int ACol) const;
    virtual void SetCell(int ARow, int ACol, const QString& AValue);
    QString GetCellByName(int ARow, const QString& ACol) const;
    void SetCellByName(int ARow, const QString& ACol, const QString& AValue);
    QString GetCellByIndex(const QString& AIndex, const QString& ACol) const;
    void SetCellByIndex(const QString& AIndex, const QString& ACol, const QString& AValue);
    QString CellByKey(const QString& AKey, int ACol) const;
    QString CellByKey(int AKey, int ACol) const;
    QString CellByKeyName(const QString& AKey, const QString& ACol) const;
    QString CellByKeyName(int AKey, const QString& ACol) const;
    void SetColConst(const QString& ACol, const QString& AValue);
    QString IndexField() const;
    void SetIndexField(const QString& AIndexField);
    QChar ColDelimiter() const;
    void SetColDelimiter(QChar ADelimiter);

    // Lookups --------------------------------------------------------------
    int IndexOfByColumn(int ACol, const QString& AValue) const;
    int IndexOfByColumn(const QString& ACol, const QString& AValue) const;
    QString StringByColumn(int ACol, const QString& AValue) const;
    int CountByColumn(int ACol, const QString& AValue) const;
    int CountByColumn(const QString& ACol, const QString& AValue) const;
    int MergeByColumn(int ACol, const QString& AString);

    // Rows and copying -----------------------------------------------------
    QString GetNewRecord() const;
    QString StringByColumns(const TStringTable& ATable, int ASourceRow) const;
    int AssignByColumns(const TStringTable& ATable, int ASourceRow, int ADestRow);

    // Totals ---------------------------------------------------------------
    float Summary(int ASummaryCol, int AStartRow = 0, const QString& AFilter = QString()) const;
    int GroupSummary(int AGroupCol, int AValueCol, TStringTable& AResult) const;
    int GroupSummary(int AGroupCol, int AValueCol, int AStartRow, TStringTable& AResult) const;
    int GroupSummary(int AGroupCol, int AValueCol, int AStartRow, const QString& AFilter,
                     TStringTable& AResult) const;

    // Files and text -------------------------------------------------------
    void LoadFromFile(const QString& AFileName, bool AWithColumnNames);
    void SaveToFile(const QString& AFileName, bool AWithColumnNames);
    TIntStr GetTextRange(int AStartRow, int AEndRow, bool AWithColumnNames) const;
    void Dump() const;
    bool HasChanged() const;
    void SetHasChanged(bool AHasChanged);
    QString FileName() const;
    void SetFileName(const QString& AFileName);

    // Exchange forms -------------------------------------------------------
    TJsonValue ToJson() const;
    QString FromJson(const QString& AName, const TJsonValue* AJson);
    bool FromJson(const QString& AName, const QString& AJson);
    void ToTmsGrid(QTableWidget* AGrid) const;
    QString GetValuesValue(const QString& Name) const;
    QString GetValuesMeta(const QString& Name) const;
    QString GetValuesMultiLine(const QString& Name) const;

    // Own name=value helpers -----------------------------------------------
    // Adds AValue to the integer value of Name (missing or empty counts as 0);
    // EConvertError for a value that is not an integer, nothing changed.
    void IncValue(const QString& Name, int AValue = 1);
    void DecValue(const QString& Name, int AValue = 1);
    void DeleteByName(const QString& Name);
    // Row ARow as "column=cell" lines joined by CR LF.
    QString TransformNameValue(int ARow) const;
    // The column names joined with "|" as DefineColumns reads them.
    QString GetColumnNames() const;
    int Tag() const;
    void SetTag(int ATag);
    QString TagString() const;
    void SetTagString(const QString& ATagString);

private:
    // Runs AWork on the inner table under the lock, released also on failure.
    template <class F> decltype(auto) WithLock(F&& AWork) const;

    std::unique_ptr<TStringTable> FStringTable;
    mutable std::recursive_mutex FLock;
    mutable std::atomic<bool> FLocked{false};
    int FTag = 0;
    QString FTagString;
};

} // namespace zelvo
