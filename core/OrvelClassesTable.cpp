// TStringTable: construction, columns, cells, lookups and row copying.

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelClassesPrivate.h"
#include "OrvelUtils.h"

namespace zelvo {

namespace {

const QChar Bar = QLatin1Char('|');
const QString BarText = QStringLiteral("|");

// Column and type names: split at "|" only, names may be quoted.
std::unique_ptr<TStringList> NewNameList()
{
    auto list = std::make_unique<TStringList>();
    list->SetDelimiter(Bar);
    list->SetStrictDelimiter(true);
    list->SetQuoteChar(QLatin1Char('"'));
    return list;
}

} // namespace

int StrToIntStrict(const QString& S)
{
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
    const int value = wellFormed ? S.mid(start).toInt(&ok, 10) : 0;
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(S));
    return value;
}

QString AsciiUpperCase(const QString& S)
{
    QString result = S;
    for (QChar& c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return result;
}

TStringTable::TStringTable()
    : AStringListCsv(std::make_unique<TStringList>()), AColumns(NewNameList()), FTypes(NewNameList())
{
    AStringListCsv->SetDelimiter(QLatin1Char(';'));
    AStringListCsv->SetQuoteChar(QLatin1Char('"'));
    AStringListCsv->SetStrictDelimiter(true);
    // A whole table loads in one assignment of the form "row~row~row".
    SetDelimiter(QLatin1Char('~'));
    SetQuoteChar(QChar());
    SetStrictDelimiter(true);
    SetOwnsObjects(true);
    SetDuplicates(TDuplicates::dupAccept);
}

TStringTable::TStringTable(const QString& ACols) : TStringTable()
{
    DefineColumns(ACols);
}

TStringTable::~TStringTable() = default;

void TStringTable::Changed()
{
    TStringList::Changed();
    FHasChanged = true;
}

void TStringTable::SetColDelimiter(QChar ADelimiter)
{
    FColDelimiter = ADelimiter;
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
    if (QuotedMode())
        return Count() > 0 ? static_cast<int>(QuotedCells(GetStrings(0)).size()) : 0;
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
    AStringListCsv->SetDelimitedText(ARow);
    return AStringListCsv->ToStringList();
}

void TStringTable::FailInvalidColumn(int ACol) const
{
    throw Exception(QStringLiteral("Invalid column (%1).").arg(ACol));
}

QString TStringTable::GetCell(int ARow, int ACol) const
{
    const QString row = GetStrings(ARow);
    if (!QuotedMode())
        // Column -1 is word 0 (an error); columns below it wrap to a huge word number.
        return ExtractWord(static_cast<unsigned>(ACol + 1), row, BarText);
    const QStringList cells = QuotedCells(row);
    if (ACol < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(ACol));
    return ACol < cells.size() ? cells.at(ACol) : QString();
}

void TStringTable::SetCell(int ARow, int ACol, const QString& AValue)
{
    if (ACol >= ColCount() || (!QuotedMode() && ACol < 0))
        FailInvalidColumn(ACol);
    const QString row = GetStrings(ARow);
    if (!QuotedMode()) {
        // Splitting keeps the empty piece after a final delimiter, so joining
        // again puts every delimiter back where it was.
        QStringList pieces = row.split(Bar);
        while (pieces.size() <= ACol)
            pieces.append(QString());
        pieces[ACol] = AValue;
        SetStrings(ARow, pieces.join(Bar));
        return;
    }
    QStringList cells = QuotedCells(row);
    if (ACol < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(ACol));
    while (cells.size() <= ACol)
        cells.append(QString());
    cells[ACol] = AValue;
    AStringListCsv->Clear();
    AStringListCsv->AddStrings(cells);
    SetStrings(ARow, AStringListCsv->DelimitedText());
}

QString TStringTable::GetCellByName(int ARow, const QString& ACol) const
{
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
    return ExtractWord(static_cast<unsigned>(ACol + 1), GetValues(AKey), QString(FColDelimiter));
}

QString TStringTable::CellByKey(int AKey, int ACol) const
{
    return CellByKey(QString::number(AKey), ACol);
}

QString TStringTable::CellByKeyName(const QString& AKey, const QString& ACol) const
{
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

int TStringTable::IndexOfByColumn(int ACol, const QString& AValue) const
{
    if (ACol == -1)
        throw Exception(QStringLiteral("IndexOfByColumn:Invalid ACol(-1)"));
    for (int i = 0; i < Count(); ++i)
        if (SameText(GetCell(i, ACol), AValue))
            return i;
    return -1;
}

int TStringTable::IndexOfByColumn(const QString& ACol, const QString& AValue) const
{
    return IndexOfByColumn(ColIndex(ACol), AValue);
}

QString TStringTable::StringByColumn(int ACol, const QString& AValue) const
{
    const int i = IndexOfByColumn(ACol, AValue);
    return i >= 0 ? GetStrings(i) : QString();
}

int TStringTable::CountByColumn(int ACol, const QString& AValue) const
{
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
    return QString(qMax(0, ColCount() - 1), Bar);
}

int TStringTable::AddPointer(const void* P)
{
    return Add(QString::number(reinterpret_cast<quintptr>(P)));
}

int TStringTable::AssignByColumns(const TStringTable& ATable, int ASourceRow, int ADestRow)
{
    if (ColCount() == 0)
        throw Exception(QStringLiteral("SetRowByColumns:No columns defined in destination table."));
    if (ATable.ColCount() == 0)
        throw Exception(QStringLiteral("SetRowByColumns:No columns defined in source table."));
    auto copyRow = [&](int ASource, int ADest) {
        if (ADest == -1)
            ADest = Add(GetNewRecord());
        for (int i = 0; i < ColCount(); ++i)
            SetCell(ADest, i, ATable.GetCellByName(ASource, ColName(i)));
        return ADest;
    };
    if (ASourceRow != -1)
        return copyRow(ASourceRow, ADestRow);
    if (ADestRow == -1)
        Clear();
    for (int r = 0; r < ATable.Count(); ++r)
        copyRow(r, ADestRow);
    return ATable.Count();
}

QString TStringTable::StringByColumns(const TStringTable& ATable, int ASourceRow) const
{
    QStringList cells;
    for (int i = 0; i < AColumns->Count(); ++i)
        cells.append(ATable.GetCellByName(ASourceRow, AColumns->GetStrings(i)));
    return cells.join(Bar);
}

} // namespace zelvo
