// TStringTable: construction, columns, cells, lookups and row copying.

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelClassesPrivate.h"
#include "OrvelUtils.h"

#include <algorithm>

namespace zelvo {

namespace {

// Outside quoted mode cells are cut and joined at this bar, whatever column delimiter is set.
const QChar Bar = QLatin1Char('|');
const QString BarText = QStringLiteral("|");

// Column and type names: split at "|" only, names may be quoted.
std::unique_ptr<TStringList> NewNameList()
{
    auto list = std::make_unique<TStringList>();
    list->SetDelimiter(Bar);
    // Blanks do not separate names: "First name|Age" gives two columns, not three.
    list->SetStrictDelimiter(true);
    list->SetQuoteChar(QLatin1Char('"'));
    return list;
}

// TrimText's rule on a view: no copy.
QStringView TrimmedView(QStringView S)
{
    // Everything up to code 32 is cut, control characters included. If nothing else is left, both
    // ends meet and the view is empty.
    qsizetype b = 0;
    qsizetype e = S.size();
    while (b < e && S[b].unicode() <= 32)
        ++b;
    while (e > b && S[e - 1].unicode() <= 32)
        --e;
    return S.sliced(b, e - b);
}

// Cell ACol (0 or more) of a "|" row as ExtractWord reads it; empty past the last piece.
QStringView BarPiece(QStringView ARow, int ACol)
{
    // For "a|b|c" and column 1 the loop moves start behind the first bar, to 2; the next bar is at
    // 3, so the piece is "b". The view points into ARow and must not outlive it.
    qsizetype start = 0;
    for (int k = 0; k < ACol; ++k) {
        const qsizetype bar = ARow.indexOf(Bar, start);
        if (bar < 0)
            return {};
        start = bar + 1;
    }
    const qsizetype bar = ARow.indexOf(Bar, start);
    return bar < 0 ? ARow.sliced(start) : ARow.sliced(start, bar - start);
}

// Equal for every two texts that QString::compare finds equal ignoring case,
// which folds unit by unit; a surrogate half counts only as one, so the hash
// never separates what compare joins. Collisions only cost a scan.
quint64 FoldedHash(QStringView AText)
{
    quint64 h = 14695981039346656037ull;
    for (const QChar c : AText) {
        const char32_t u = c.isSurrogate() ? 0xD800 : QChar::toCaseFolded(char32_t(c.unicode()));
        // The product wraps modulo 2^64, which is well defined for unsigned numbers.
        h = (h ^ u) * 1099511628211ull;
    }
    return h;
}

} // namespace

int StrToIntStrict(const QString& S)
{
    // " -7" passes. A sign without digits fails because nothing follows it, and "7 " fails at the
    // trailing blank.
    qsizetype start = 0;
    while (start < S.size() && S.at(start) == QLatin1Char(' '))
        ++start;
    qsizetype digits = start;
    if (digits < S.size() && (S.at(digits) == QLatin1Char('+') || S.at(digits) == QLatin1Char('-')))
        ++digits;
    bool wellFormed = digits < S.size();
    for (qsizetype i = digits; wellFormed && i < S.size(); ++i)
        wellFormed = S.at(i) >= QLatin1Char('0') && S.at(i) <= QLatin1Char('9');
    bool ok = false;
    // The form is checked beforehand, so what can still fail is the range: 2147483648 clears ok
    // and raises the same error as malformed text.
    const int value = wellFormed ? S.mid(start).toInt(&ok, 10) : 0;
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(S));
    return value;
}

QString AsciiUpperCase(const QString& S)
{
    QString result = S;
    // Writing through the loop detaches the copy, so S keeps its letters.
    for (QChar& c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return result;
}

TStringTable::TStringTable()
    : AStringListCsv(std::make_unique<TStringList>()), AColumns(NewNameList()), FTypes(NewNameList())
{
    // This list is a work area for splitting and joining quoted rows; its content does not outlast
    // a single operation.
    AStringListCsv->SetDelimiter(QLatin1Char(';'));
    AStringListCsv->SetQuoteChar(QLatin1Char('"'));
    AStringListCsv->SetStrictDelimiter(true);
    // A whole table loads in one assignment of the form "row~row~row".
    SetDelimiter(QLatin1Char('~'));
    // Rows are stored without a quote character, since quotes inside a row belong to its cells.
    SetQuoteChar(QChar());
    SetStrictDelimiter(true);
    SetOwnsObjects(true);
    SetDuplicates(TDuplicates::dupAccept);
}

TStringTable::TStringTable(const QString& ACols) : TStringTable()
{
    // The delegated constructor has already created the name list and set its delimiter, which
    // this assignment depends on.
    DefineColumns(ACols);
}

TStringTable::~TStringTable() = default;

void TStringTable::Changed()
{
    // Cached cells of edited rows need no clearing in this method, because RowCells compares the
    // row text on the next access.
    TStringList::Changed();
    FHasChanged = true;
    // Release what the caches hold for rows that are gone.
    if (Count() == 0)
        std::vector<TRowCells>().swap(FCellCache);
    else if (FCellCache.size() > static_cast<size_t>(Count()))
        FCellCache.resize(Count());
    // Edits() stays the same when rows are merely appended, so the lookup indexes survive that and
    // LookupIndex adds the new rows later.
    if (FLookupEdits != Edits())
        DropLookupIndexes();
}

void TStringTable::SetColDelimiter(QChar ADelimiter)
{
    // Cached cells were cut at the old delimiter.
    if (ADelimiter != FColDelimiter)
        FCellCache.clear();
    FColDelimiter = ADelimiter;
    // The work list has to follow, because quoted rows are split and joined with its delimiter.
    AStringListCsv->SetDelimiter(ADelimiter);
}

// ---------------------------------------------------------------------------
// Columns

void TStringTable::DefineColumns(const QString& ACols)
{
    AColumns->SetDelimitedText(ACols);
}

void TStringTable::DefineTypes(const QString& ATypes)
{
    // Types belong to columns by position: ColType reads the entry with the column's index.
    FTypes->SetDelimitedText(ATypes);
}

void TStringTable::AddColumn(const QString& ACol)
{
    AColumns->Add(ACol);
}

int TStringTable::ColIndex(const QString& ACol) const
{
    return AColumns->IndexOf(ACol);
}

int TStringTable::ColIndexSucc(const QString& ACol) const
{
    // A one-based number, so 0 stands for an unknown column.
    return ColIndex(ACol) + 1;
}

QString TStringTable::ColType(const QString& ACol) const
{
    const int i = ColIndex(ACol);
    if (i < 0)
        throw Exception(QStringLiteral("Invalid columnname.") + ACol);
    return FTypes->GetStrings(i);
}

int TStringTable::ColCount() const
{
    // Quoted tables go by their first row even when columns are defined. Otherwise the defined
    // names decide, and without names the bars of the first row do: "a|b|c" has three columns.
    if (QuotedMode())
        return Count() > 0 ? static_cast<int>(CachedQuotedCells(0).size()) : 0;
    if (AColumns->Count() > 0)
        return AColumns->Count();
    return Count() > 0 ? static_cast<int>(GetStrings(0).count(Bar)) + 1 : 0;
}

QString TStringTable::ColName(int ACol) const
{
    return AColumns->GetStrings(ACol);
}

// ---------------------------------------------------------------------------
// Cells

QStringList TStringTable::QuotedCells(const QString& ARow) const
{
    // The work list is shared by the whole table and is overwritten here although the method is
    // const. Reading one table from several threads therefore needs a lock.
    AStringListCsv->SetDelimitedText(ARow);
    return AStringListCsv->ToStringList();
}

TStringTable::TRowCells& TStringTable::RowCells(int ARow) const
{
    const QString& row = RowRef(ARow);
    // The cache grows on demand. A reference returned from here is valid only until the cache
    // changes size or is cleared.
    if (FCellCache.size() < static_cast<size_t>(Count()))
        FCellCache.resize(Count());
    TRowCells& entry = FCellCache[ARow];
    // Compares buffers, not characters. The entry holds its own reference to the row's text, so
    // that buffer cannot be freed and reused, and the same buffer means the same text. An edited
    // row has another buffer and is cut afresh.
    if (!entry.Row.isSharedWith(row)) {
        entry.Row = row;
        entry.Cells.clear();
        entry.Known = 0;
    }
    return entry;
}

const QStringList& TStringTable::CachedQuotedCells(int ARow) const
{
    TRowCells& entry = RowCells(ARow);
    if (!entry.Known) {
        entry.Cells = QuotedCells(entry.Row);
        // A quoted row is split as a whole, so every bit is set at once and any later read finds
        // its cells.
        entry.Known = ~quint64(0);
    }
    return entry.Cells;
}

void TStringTable::FailInvalidColumn(int ACol) const
{
    throw Exception(QStringLiteral("Invalid column (%1).").arg(ACol));
}

QString TStringTable::GetCell(int ARow, int ACol) const
{
    if (!QuotedMode()) {
        const QString& row = RowRef(ARow);
        // Column -1 is word 0 of ExtractWord (an error); columns below it wrap
        // to a huge word number, an empty cell.
        if (ACol == -1)
            throw Exception(QStringLiteral("ExtractWord invalid N"));
        if (ACol < 0)
            return QString();
        // Known has one bit per column in 64 bits, so the cached columns must not exceed 64. Those
        // beyond the limit are cut out on each call.
        if (ACol >= KCachedColumns)
            return ExtractWord(static_cast<unsigned>(ACol + 1), row, BarText);
        // Each cell is cut out once and then handed out shared while its row stays the same.
        TRowCells& entry = RowCells(ARow);
        const quint64 bit = quint64(1) << ACol;
        if (!(entry.Known & bit)) {
            // Sized for all defined columns at the first read, so later cells do not grow the list
            // one by one. The maximum covers rows with more cells than defined columns.
            if (entry.Cells.size() <= ACol)
                entry.Cells.resize(qMax(ACol + 1, AColumns->Count()));
            entry.Cells[ACol] = ExtractWord(static_cast<unsigned>(ACol + 1), row, BarText);
            // The bit records that the cell was read; the text cannot, since an empty cell is a
            // valid result.
            entry.Known |= bit;
        }
        return entry.Cells.at(ACol);
    }
    const QStringList& cells = CachedQuotedCells(ARow);
    // In quoted mode every negative column is an error, while a column past the row's end reads as
    // empty in both modes.
    if (ACol < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(ACol));
    return ACol < cells.size() ? cells.at(ACol) : QString();
}

void TStringTable::SetCell(int ARow, int ACol, const QString& AValue)
{
    // A negative column in quoted mode passes this test and raises the list error further down.
    if (ACol >= ColCount() || (!QuotedMode() && ACol < 0))
        FailInvalidColumn(ACol);
    const QString row = GetStrings(ARow);
    if (!QuotedMode()) {
        // Splitting keeps the empty piece after a final delimiter, so joining
        // again puts every delimiter back where it was.
        QStringList pieces = row.split(Bar);
        // Short rows are filled up: setting column 2 of "a" to "x" gives "a||x".
        while (pieces.size() <= ACol)
            pieces.append(QString());
        pieces[ACol] = AValue;
        SetStrings(ARow, pieces.join(Bar));
        return;
    }
    // A copy, so that changing it leaves the cached cells of the old row alone.
    QStringList cells = CachedQuotedCells(ARow);
    if (ACol < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(ACol));
    while (cells.size() <= ACol)
        cells.append(QString());
    cells[ACol] = AValue;
    // Cells from an earlier split would otherwise stay in front of the new ones. The list's
    // delimited text then quotes the cells again where needed.
    AStringListCsv->Clear();
    AStringListCsv->AddStrings(cells);
    SetStrings(ARow, AStringListCsv->DelimitedText());
}

QString TStringTable::GetCellByName(int ARow, const QString& ACol) const
{
    // An unknown name becomes column -1, which GetCell refuses in both modes.
    return GetCell(ARow, ColIndex(ACol));
}

void TStringTable::SetCellByName(int ARow, const QString& ACol, const QString& AValue)
{
    SetCell(ARow, ColIndex(ACol), AValue);
}

QString TStringTable::GetCellByIndex(const QString& AIndex, const QString& ACol) const
{
    if (FIndexField.isEmpty())
        throw Exception(QStringLiteral("No Indexfield defined."));
    // If several rows hold the index value, the first one is used.
    return GetCellByName(IndexOfByColumn(FIndexField, AIndex), ACol);
}

void TStringTable::SetCellByIndex(const QString& AIndex, const QString& ACol, const QString& AValue)
{
    if (FIndexField.isEmpty())
        throw Exception(QStringLiteral("No Indexfield defined."));
    SetCellByName(IndexOfByColumn(FIndexField, AIndex), ACol, AValue);
}

QString TStringTable::CellByKey(const QString& AKey, int ACol) const
{
    // The text found for the key is cut at the table's own delimiter, not at the fixed bar that
    // GetCell uses.
    return ExtractWord(static_cast<unsigned>(ACol + 1), GetValues(AKey), QString(FColDelimiter));
}

QString TStringTable::CellByKey(int AKey, int ACol) const
{
    return CellByKey(QString::number(AKey), ACol);
}

QString TStringTable::CellByKeyName(const QString& AKey, const QString& ACol) const
{
    // Unlike in CellByKey, the key is a row number here, and text that is not an integer raises
    // EConvertError.
    return GetCellByName(StrToIntStrict(AKey), ACol);
}

QString TStringTable::CellByKeyName(int AKey, const QString& ACol) const
{
    return GetCellByName(AKey, ACol);
}

void TStringTable::SetColConst(const QString& ACol, const QString& AValue)
{
    for (int i = 0; i < Count(); ++i)
        SetCellByName(i, ACol, AValue);
}

// ---------------------------------------------------------------------------
// Lookups

void TStringTable::DropLookupIndexes() const
{
    std::vector<TColumnIndex>().swap(FLookupIndexes);
    // Noting the current edit count marks the now empty indexes as up to date.
    FLookupEdits = Edits();
}

const QHash<quint64, int>* TStringTable::LookupIndex(int ACol) const
{
    if (FLookupEdits != Edits())
        DropLookupIndexes();
    auto index = std::find_if(FLookupIndexes.begin(), FLookupIndexes.end(),
                              [&](const TColumnIndex& AIndex) { return AIndex.Col == ACol; });
    if (index == FLookupIndexes.end()) {
        // Building costs a few scans: only for a second lookup without an edit in between.
        const bool repeated = FLastScanCol == ACol && FLastScanEdits == Edits();
        FLastScanCol = ACol;
        FLastScanEdits = Edits();
        if (!repeated)
            return nullptr;
        FLookupIndexes.push_back(TColumnIndex{ACol, 0, {}});
        // Adding an element may move the vector's storage, so the iterator is taken again. The new
        // entry starts at row 0, and the loop below fills it.
        index = FLookupIndexes.end() - 1;
        index->First.reserve(Count());
    }
    // Rows appended since the last lookup join the index.
    for (; index->Rows < Count(); ++index->Rows) {
        // The key must be built from the same trimmed piece that IndexOfByColumn compares, or
        // matching rows would be missed.
        const quint64 key = FoldedHash(TrimmedView(BarPiece(RowRef(index->Rows), ACol)));
        // The lowest row is kept: if rows 2 and 7 hold the same text, the index answers 2, as a
        // scan from the top would.
        if (!index->First.contains(key))
            index->First.insert(key, index->Rows);
    }
    return &index->First;
}

int TStringTable::IndexOfByColumn(int ACol, const QString& AValue) const
{
    if (ACol == -1)
        throw Exception(QStringLiteral("IndexOfByColumn:Invalid ACol(-1)"));
    // Below -1 an unquoted cell reads as empty, so an empty value matches the first row there.
    if (QuotedMode() || ACol < 0) {
        for (int i = 0; i < Count(); ++i)
            if (SameText(GetCell(i, ACol), AValue))
                return i;
        return -1;
    }
    // SameText on views: no cell is copied.
    const QStringView value = TrimmedView(AValue);
    int from = 0;
    if (const QHash<quint64, int>* index = LookupIndex(ACol)) {
        // The first row with the value's hash; a collision scans on from there.
        const auto first = index->constFind(FoldedHash(value));
        // A missing hash proves that no row matches, because equal texts have equal hashes.
        if (first == index->cend())
            return -1;
        // A hit is no proof, so the texts are still compared. No row before this one has the hash,
        // so starting here cannot skip a match.
        from = first.value();
    }
    for (int i = from; i < Count(); ++i)
        if (TrimmedView(BarPiece(RowRef(i), ACol)).compare(value, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TStringTable::IndexOfByColumn(const QString& ACol, const QString& AValue) const
{
    // An unknown column name raises, while a value that is not found returns -1.
    return IndexOfByColumn(ColIndex(ACol), AValue);
}

QString TStringTable::StringByColumn(int ACol, const QString& AValue) const
{
    const int i = IndexOfByColumn(ACol, AValue);
    return i >= 0 ? GetStrings(i) : QString();
}

int TStringTable::CountByColumn(int ACol, const QString& AValue) const
{
    // Folds a-z only and trims nothing, so "ä" and "Ä" are counted apart although IndexOfByColumn
    // treats them as equal.
    const QString value = AsciiUpperCase(AValue);
    int result = 0;
    for (int i = 0; i < Count(); ++i)
        if (AsciiUpperCase(GetCell(i, ACol)) == value)
            ++result;
    return result;
}

int TStringTable::CountByColumn(const QString& ACol, const QString& AValue) const
{
    return CountByColumn(ColIndex(ACol), AValue);
}

int TStringTable::MergeByColumn(int ACol, const QString& AString)
{
    // The key is the new row's own cell: with column 0, "7|new" replaces the first row whose first
    // cell is 7 and is added if there is none. Either way the row's index is returned.
    const int i = IndexOfByColumn(ACol, ExtractWord(static_cast<unsigned>(ACol + 1), AString, BarText));
    if (i < 0)
        return Add(AString);
    SetStrings(i, AString);
    return i;
}

// ---------------------------------------------------------------------------
// Rows and copying

QString TStringTable::GetNewRecord() const
{
    // One bar fewer than columns: three columns give "||". The maximum keeps a table without
    // columns from asking for a negative length.
    return QString(qMax(0, ColCount() - 1), Bar);
}

int TStringTable::AddPointer(const void* P)
{
    // The row holds just the address as a decimal number, which does not keep the object alive.
    return Add(QString::number(reinterpret_cast<quintptr>(P)));
}

int TStringTable::AssignByColumns(const TStringTable& ATable, int ASourceRow, int ADestRow)
{
    if (ColCount() == 0)
        throw Exception(QStringLiteral("SetRowByColumns:No columns defined in destination table."));
    if (ATable.ColCount() == 0)
        throw Exception(QStringLiteral("SetRowByColumns:No columns defined in source table."));
    auto copyRow = [&](int ASource, int ADest) {
        // A destination of -1 appends an empty row with the right number of cells, and the copy
        // then fills it.
        if (ADest == -1)
            ADest = Add(GetNewRecord());
        // Cells are matched by name, so the order of the source columns does not matter, but a
        // name missing in the source raises.
        for (int i = 0; i < ColCount(); ++i)
            SetCell(ADest, i, ATable.GetCellByName(ASource, ColName(i)));
        return ADest;
    };
    // A single row returns its destination index; a copy of the whole table returns the number of
    // source rows.
    if (ASourceRow != -1)
        return copyRow(ASourceRow, ADestRow);
    // The destination is emptied before the source is read, so ATable must be another table.
    if (ADestRow == -1)
        Clear();
    for (int r = 0; r < ATable.Count(); ++r)
        copyRow(r, ADestRow);
    return ATable.Count();
}

QString TStringTable::StringByColumns(const TStringTable& ATable, int ASourceRow) const
{
    QStringList cells;
    // The cells follow this table's column order, and nothing is stored in it. Its names must be
    // defined, since without them the result is empty.
    for (int i = 0; i < AColumns->Count(); ++i)
        cells.append(ATable.GetCellByName(ASourceRow, AColumns->GetStrings(i)));
    return cells.join(Bar);
}

} // namespace zelvo
