// TThreadStringTable: a TStringTable behind a re-entrant lock.

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelClassesPrivate.h"
#include "OrvelFMXUtils.h"

namespace zelvo {

namespace {

// Takes over the table, sets it up and hands the same instance back. Both constructors go through
// here, so a table built with columns and one built without start with the same duplicate and
// ownership settings. Returning the by-value parameter moves the unique_ptr, so no table is
// copied.
std::unique_ptr<TStringTable> NewInnerTable(std::unique_ptr<TStringTable> ATable)
{
    // These settings are applied after the TStringTable constructor has finished, so they replace
    // whatever it set for them. SetDuplicates can still change this one later.
    ATable->SetDuplicates(TDuplicates::dupIgnore);
    ATable->SetOwnsObjects(true);
    return ATable;
}

} // namespace

TThreadStringTable::TThreadStringTable() : FStringTable(NewInnerTable(std::make_unique<TStringTable>())) {}

// ACols goes straight to the TStringTable constructor, so the columns are handled before the
// wrapper exists and no lock is needed yet.
TThreadStringTable::TThreadStringTable(const QString& ACols)
    : FStringTable(NewInnerTable(std::make_unique<TStringTable>(ACols)))
{
}

TThreadStringTable::~TThreadStringTable()
{
    // Taking the lock first makes destruction wait for a call still running in another thread. The
    // table is freed while the lock is held, and the lock is released last. During shutdown
    // LockList does not wait, so the table is then freed at once.
    LockList();
    FStringTable.reset();
    UnlockList();
}

// Gives the caller the inner table itself, for work that needs several steps without another
// thread in between. FStringTable keeps ownership, so the caller must not delete the pointer or
// use it after unlocking. Each successful call needs one matching UnlockList on the same thread;
// because the lock is re-entrant, a thread holding it may still call the other methods of this
// object. The method is const, which is why the lock and its flag have to be mutable members.
TStringTable* TThreadStringTable::LockList() const
{
    // No thread may block on a table while the application shuts down.
    if (IsTerminating())
        return FStringTable.get();
    // A failure to lock reaches the caller as an Exception with the method name in front of the
    // system text. Nothing is held in that case, so UnlockList must not follow.
    try {
        FLock.lock();
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("TThreadStringTable.LockList:") + QString::fromLocal8Bit(e.what()));
    }
    // Reached only once the lock is held, so a failed attempt leaves the flag as it was.
    FLocked = true;
    return FStringTable.get();
}

// Releases one level of the lock. After nested LockList calls, other threads can enter only when
// the outermost one has been matched.
void TThreadStringTable::UnlockList() const
{
    // Mirrors the test in LockList, which takes no lock in this state and so leaves nothing to
    // release.
    if (IsTerminating())
        return;
    try {
        FLock.unlock();
    } catch (const std::exception& e) {
        throw Exception(QStringLiteral("TThreadStringTable.UnlockList:") + QString::fromLocal8Bit(e.what()));
    }
    FLocked = false;
}

// Runs AWork on the inner table between LockList and UnlockList, and passes its result through,
// including no result at all for void work. The methods below do their work through it, so each is
// one step as seen by other threads while the application is running. The return type is deduced
// from the body, so this definition has to stay above its first use.
template <class F> decltype(auto) TThreadStringTable::WithLock(F&& AWork) const
{
    // Unlocking in a destructor covers both ways out of WithLock: a normal return and an exception
    // thrown by AWork, such as the EConvertError that IncValue can raise.
    struct TRelease
    {
        const TThreadStringTable* Owner;
        ~TRelease() { Owner->UnlockList(); }
    };
    TStringTable* table = LockList();
    // Created only after LockList has returned. If LockList throws, no release object exists and a
    // lock that was never taken is not released.
    TRelease release{this};
    // The result is built before the release object is destroyed, so it is read from the table
    // under the lock. The lambdas passed in deduce their return type by value; if a table method
    // returns a reference, it is copied here and does not escape the lock.
    return AWork(*table);
}

// Rows as text --------------------------------------------------------------

int TThreadStringTable::Add(const QString& S)
{
    // The returned index describes the table at the moment of the call. Another thread may insert
    // or delete rows straight afterwards, so code that goes on to use an index should hold
    // LockList around the whole sequence.
    return WithLock([&](TStringTable& t) { return t.Add(S); });
}

int TThreadStringTable::AddPointer(const void* P)
{
    return WithLock([&](TStringTable& t) { return t.AddPointer(P); });
}

int TThreadStringTable::AddObject(const QString& S, QObject* AObject)
{
    return WithLock([&](TStringTable& t) { return t.AddObject(S, AObject); });
}

// Only this object's table is locked. AStrings is read without protection of its own, so no other
// thread may change it during the call. The same holds for the source of Assign.
void TThreadStringTable::AddStrings(const TStringList& AStrings)
{
    WithLock([&](TStringTable& t) { t.AddStrings(AStrings); });
}

void TThreadStringTable::Insert(int AIndex, const QString& S)
{
    WithLock([&](TStringTable& t) { t.Insert(AIndex, S); });
}

void TThreadStringTable::Delete(int AIndex)
{
    WithLock([&](TStringTable& t) { t.Delete(AIndex); });
}

void TThreadStringTable::Clear()
{
    WithLock([&](TStringTable& t) { t.Clear(); });
}

void TThreadStringTable::Exchange(int AIndex1, int AIndex2)
{
    WithLock([&](TStringTable& t) { t.Exchange(AIndex1, AIndex2); });
}

// AIndex is the caller's own variable and is written while the lock is held. The position it
// receives can be outdated once the call returns.
bool TThreadStringTable::Find(const QString& S, int& AIndex) const
{
    return WithLock([&](TStringTable& t) { return t.Find(S, AIndex); });
}

int TThreadStringTable::IndexOf(const QString& S) const
{
    return WithLock([&](TStringTable& t) { return t.IndexOf(S); });
}

int TThreadStringTable::IndexOfName(const QString& AName) const
{
    return WithLock([&](TStringTable& t) { return t.IndexOfName(AName); });
}

void TThreadStringTable::Sort()
{
    WithLock([&](TStringTable& t) { t.Sort(); });
}

// Gives the same result as Text(); both return the text of the inner table.
QString TThreadStringTable::GetText() const
{
    return WithLock([&](TStringTable& t) { return t.Text(); });
}

void TThreadStringTable::Assign(const TStringList& ASource)
{
    WithLock([&](TStringTable& t) { t.Assign(ASource); });
}

// The lock is held for the whole transfer, so a slow stream keeps other threads waiting. The
// stream itself is not protected against use elsewhere.
void TThreadStringTable::LoadFromStream(QIODevice& AStream)
{
    WithLock([&](TStringTable& t) { t.LoadFromStream(AStream); });
}

void TThreadStringTable::SaveToStream(QIODevice& AStream) const
{
    WithLock([&](TStringTable& t) { t.SaveToStream(AStream); });
}

// A snapshot. A loop from 0 to Count() - 1 that makes separate calls can run past the end if
// another thread deletes rows, so such loops belong between LockList and UnlockList.
int TThreadStringTable::Count() const
{
    return WithLock([&](TStringTable& t) { return t.Count(); });
}

int TThreadStringTable::Capacity() const
{
    return WithLock([&](TStringTable& t) { return t.Capacity(); });
}

void TThreadStringTable::SetCapacity(int ACapacity)
{
    WithLock([&](TStringTable& t) { t.SetCapacity(ACapacity); });
}

QString TThreadStringTable::CommaText() const
{
    return WithLock([&](TStringTable& t) { return t.CommaText(); });
}

void TThreadStringTable::SetCommaText(const QString& AText)
{
    WithLock([&](TStringTable& t) { t.SetCommaText(AText); });
}

QString TThreadStringTable::DelimitedText() const
{
    return WithLock([&](TStringTable& t) { return t.DelimitedText(); });
}

void TThreadStringTable::SetDelimitedText(const QString& AText)
{
    WithLock([&](TStringTable& t) { t.SetDelimitedText(AText); });
}

QChar TThreadStringTable::Delimiter() const
{
    return WithLock([&](TStringTable& t) { return t.Delimiter(); });
}

void TThreadStringTable::SetDelimiter(QChar ADelimiter)
{
    WithLock([&](TStringTable& t) { t.SetDelimiter(ADelimiter); });
}

TDuplicates TThreadStringTable::Duplicates() const
{
    return WithLock([&](TStringTable& t) { return t.Duplicates(); });
}

void TThreadStringTable::SetDuplicates(TDuplicates ADuplicates)
{
    WithLock([&](TStringTable& t) { t.SetDuplicates(ADuplicates); });
}

QString TThreadStringTable::Text() const
{
    return WithLock([&](TStringTable& t) { return t.Text(); });
}

void TThreadStringTable::SetText(const QString& AText)
{
    WithLock([&](TStringTable& t) { t.SetText(AText); });
}

QString TThreadStringTable::GetStrings(int AIndex) const
{
    return WithLock([&](TStringTable& t) { return t.GetStrings(AIndex); });
}

void TThreadStringTable::SetStrings(int AIndex, const QString& S)
{
    WithLock([&](TStringTable& t) { t.SetStrings(AIndex, S); });
}

// The lock covers the lookup only. The object behind the returned pointer is used after the lock
// is gone, so the caller must make sure that no other thread removes it meanwhile.
QObject* TThreadStringTable::GetObject(int AIndex) const
{
    return WithLock([&](TStringTable& t) { return t.GetObject(AIndex); });
}

void TThreadStringTable::PutObject(int AIndex, QObject* AObject)
{
    WithLock([&](TStringTable& t) { t.PutObject(AIndex, AObject); });
}

QString TThreadStringTable::GetNames(int AIndex) const
{
    return WithLock([&](TStringTable& t) { return t.GetNames(AIndex); });
}

QString TThreadStringTable::GetValues(const QString& AName) const
{
    return WithLock([&](TStringTable& t) { return t.GetValues(AName); });
}

// Calling GetValues and then SetValues takes the lock twice, and a change made in between would be
// overwritten. IncValue and DecValue do both under one lock for that reason.
void TThreadStringTable::SetValues(const QString& AName, const QString& AValue)
{
    WithLock([&](TStringTable& t) { t.SetValues(AName, AValue); });
}

QString TThreadStringTable::GetValueFromIndex(int AIndex) const
{
    return WithLock([&](TStringTable& t) { return t.GetValueFromIndex(AIndex); });
}

void TThreadStringTable::SetValueFromIndex(int AIndex, const QString& AValue)
{
    WithLock([&](TStringTable& t) { t.SetValueFromIndex(AIndex, AValue); });
}

// Columns -------------------------------------------------------------------

void TThreadStringTable::DefineColumns(const QString& ACols)
{
    WithLock([&](TStringTable& t) { t.DefineColumns(ACols); });
}

void TThreadStringTable::DefineTypes(const QString& ATypes)
{
    WithLock([&](TStringTable& t) { t.DefineTypes(ATypes); });
}

int TThreadStringTable::ColIndex(const QString& ACol) const
{
    return WithLock([&](TStringTable& t) { return t.ColIndex(ACol); });
}

int TThreadStringTable::ColIndexSucc(const QString& ACol) const
{
    return WithLock([&](TStringTable& t) { return t.ColIndexSucc(ACol); });
}

QString TThreadStringTable::ColType(const QString& ACol) const
{
    return WithLock([&](TStringTable& t) { return t.ColType(ACol); });
}

QString TThreadStringTable::ColName(int ACol) const
{
    return WithLock([&](TStringTable& t) { return t.ColName(ACol); });
}

int TThreadStringTable::ColCount() const
{
    return WithLock([&](TStringTable& t) { return t.ColCount(); });
}

// Cells ---------------------------------------------------------------------

QString TThreadStringTable::GetCell(int ARow, int ACol) const
{
    return WithLock([&](TStringTable& t) { return t.GetCell(ARow, ACol); });
}

void TThreadStringTable::SetCell(int ARow, int ACol, const QString& AValue)
{
    WithLock([&](TStringTable& t) { t.SetCell(ARow, ACol, AValue); });
}

QString TThreadStringTable::GetCellByName(int ARow, const QString& ACol) const
{
    return WithLock([&](TStringTable& t) { return t.GetCellByName(ARow, ACol); });
}

void TThreadStringTable::SetCellByName(int ARow, const QString& ACol, const QString& AValue)
{
    WithLock([&](TStringTable& t) { t.SetCellByName(ARow, ACol, AValue); });
}

QString TThreadStringTable::GetCellByIndex(const QString& AIndex, const QString& ACol) const
{
    return WithLock([&](TStringTable& t) { return t.GetCellByIndex(AIndex, ACol); });
}

void TThreadStringTable::SetCellByIndex(const QString& AIndex, const QString& ACol, const QString& AValue)
{
    WithLock([&](TStringTable& t) { t.SetCellByIndex(AIndex, ACol, AValue); });
}

QString TThreadStringTable::CellByKey(const QString& AKey, int ACol) const
{
    return WithLock([&](TStringTable& t) { return t.CellByKey(AKey, ACol); });
}

QString TThreadStringTable::CellByKey(int AKey, int ACol) const
{
    return WithLock([&](TStringTable& t) { return t.CellByKey(AKey, ACol); });
}

QString TThreadStringTable::CellByKeyName(const QString& AKey, const QString& ACol) const
{
    return WithLock([&](TStringTable& t) { return t.CellByKeyName(AKey, ACol); });
}

QString TThreadStringTable::CellByKeyName(int AKey, const QString& ACol) const
{
    return WithLock([&](TStringTable& t) { return t.CellByKeyName(AKey, ACol); });
}

void TThreadStringTable::SetColConst(const QString& ACol, const QString& AValue)
{
    WithLock([&](TStringTable& t) { t.SetColConst(ACol, AValue); });
}

QString TThreadStringTable::IndexField() const
{
    return WithLock([&](TStringTable& t) { return t.IndexField(); });
}

void TThreadStringTable::SetIndexField(const QString& AIndexField)
{
    WithLock([&](TStringTable& t) { t.SetIndexField(AIndexField); });
}

QChar TThreadStringTable::ColDelimiter() const
{
    return WithLock([&](TStringTable& t) { return t.ColDelimiter(); });
}

void TThreadStringTable::SetColDelimiter(QChar ADelimiter)
{
    WithLock([&](TStringTable& t) { t.SetColDelimiter(ADelimiter); });
}

// Lookups -------------------------------------------------------------------

int TThreadStringTable::IndexOfByColumn(int ACol, const QString& AValue) const
{
    return WithLock([&](TStringTable& t) { return t.IndexOfByColumn(ACol, AValue); });
}

int TThreadStringTable::IndexOfByColumn(const QString& ACol, const QString& AValue) const
{
    return WithLock([&](TStringTable& t) { return t.IndexOfByColumn(ACol, AValue); });
}

QString TThreadStringTable::StringByColumn(int ACol, const QString& AValue) const
{
    return WithLock([&](TStringTable& t) { return t.StringByColumn(ACol, AValue); });
}

int TThreadStringTable::CountByColumn(int ACol, const QString& AValue) const
{
    return WithLock([&](TStringTable& t) { return t.CountByColumn(ACol, AValue); });
}

int TThreadStringTable::CountByColumn(const QString& ACol, const QString& AValue) const
{
    return WithLock([&](TStringTable& t) { return t.CountByColumn(ACol, AValue); });
}

int TThreadStringTable::MergeByColumn(int ACol, const QString& AString)
{
    return WithLock([&](TStringTable& t) { return t.MergeByColumn(ACol, AString); });
}

// Rows and copying ----------------------------------------------------------

QString TThreadStringTable::GetNewRecord() const
{
    return WithLock([&](TStringTable& t) { return t.GetNewRecord(); });
}

// ATable is a plain table that this lock does not cover. If it is the inner table of another
// TThreadStringTable, the caller must hold that lock too, and threads must take the two locks in
// the same order or they can block each other for good.
QString TThreadStringTable::StringByColumns(const TStringTable& ATable, int ASourceRow) const
{
    return WithLock([&](TStringTable& t) { return t.StringByColumns(ATable, ASourceRow); });
}

int TThreadStringTable::AssignByColumns(const TStringTable& ATable, int ASourceRow, int ADestRow)
{
    return WithLock([&](TStringTable& t) { return t.AssignByColumns(ATable, ASourceRow, ADestRow); });
}

// Totals --------------------------------------------------------------------

float TThreadStringTable::Summary(int ASummaryCol, int AStartRow, const QString& AFilter) const
{
    // Starts at AStartRow, counted from 0, and skips empty cells and rows that do not convert.
    // Cells "1.5", "" and "2" give 3.5. A filter whose column index is not a number fails on each
    // row in turn, so the total is 0 and no error is raised.
    return WithLock([&](TStringTable& t) { return t.Summary(ASummaryCol, AStartRow, AFilter); });
}

// Covers the rows from 0 on without a filter. AResult must not be the inner table of this object,
// because it is cleared before the first row is read.
int TThreadStringTable::GroupSummary(int AGroupCol, int AValueCol, TStringTable& AResult) const
{
    return WithLock([&](TStringTable& t) { return t.GroupSummary(AGroupCol, AValueCol, AResult); });
}

int TThreadStringTable::GroupSummary(int AGroupCol, int AValueCol, int AStartRow, TStringTable& AResult) const
{
    return WithLock(
        [&](TStringTable& t) { return t.GroupSummary(AGroupCol, AValueCol, AStartRow, AResult); });
}

// Groups ignore case and keep the spelling met first: keys and values a 2, A 3, b 1 give one row
// for a with sum 5 and count 2, and one for b with value 1 and count 1. AResult is the caller's
// table and is not locked here. Unlike in Summary, a filter with a bad column index raises
// EConvertError, by which time AResult has already been cleared. The return value is -1 whatever
// was found.
int TThreadStringTable::GroupSummary(int AGroupCol, int AValueCol, int AStartRow, const QString& AFilter,
                                     TStringTable& AResult) const
{
    return WithLock(
        [&](TStringTable& t) { return t.GroupSummary(AGroupCol, AValueCol, AStartRow, AFilter, AResult); });
}

// Files and text ------------------------------------------------------------

void TThreadStringTable::LoadFromFile(const QString& AFileName, bool AWithColumnNames)
{
    // Other threads wait for the table until the file work is done, as they do in SaveToFile.
    WithLock([&](TStringTable& t) { t.LoadFromFile(AFileName, AWithColumnNames); });
}

void TThreadStringTable::SaveToFile(const QString& AFileName, bool AWithColumnNames)
{
    WithLock([&](TStringTable& t) { t.SaveToFile(AFileName, AWithColumnNames); });
}

TIntStr TThreadStringTable::GetTextRange(int AStartRow, int AEndRow, bool AWithColumnNames) const
{
    return WithLock([&](TStringTable& t) { return t.GetTextRange(AStartRow, AEndRow, AWithColumnNames); });
}

void TThreadStringTable::Dump() const
{
    WithLock([&](TStringTable& t) { t.Dump(); });
}

bool TThreadStringTable::HasChanged() const
{
    return WithLock([&](TStringTable& t) { return t.HasChanged(); });
}

void TThreadStringTable::SetHasChanged(bool AHasChanged)
{
    WithLock([&](TStringTable& t) { t.SetHasChanged(AHasChanged); });
}

QString TThreadStringTable::FileName() const
{
    return WithLock([&](TStringTable& t) { return t.FileName(); });
}

void TThreadStringTable::SetFileName(const QString& AFileName)
{
    WithLock([&](TStringTable& t) { t.SetFileName(AFileName); });
}

// Exchange forms ------------------------------------------------------------

TJsonValue TThreadStringTable::ToJson() const
{
    return WithLock([&](TStringTable& t) { return t.ToJson(); });
}

QString TThreadStringTable::FromJson(const QString& AName, const TJsonValue* AJson)
{
    return WithLock([&](TStringTable& t) { return t.FromJson(AName, AJson); });
}

// Takes JSON as text and reports a bool, while the overload above takes a TJsonValue and returns a
// QString, so the two results cannot be tested in the same way.
bool TThreadStringTable::FromJson(const QString& AName, const QString& AJson)
{
    return WithLock([&](TStringTable& t) { return t.FromJson(AName, AJson); });
}

QString TThreadStringTable::GetValuesValue(const QString& Name) const
{
    return WithLock([&](TStringTable& t) { return t.GetValuesValue(Name); });
}

QString TThreadStringTable::GetValuesMeta(const QString& Name) const
{
    return WithLock([&](TStringTable& t) { return t.GetValuesMeta(Name); });
}

QString TThreadStringTable::GetValuesMultiLine(const QString& Name) const
{
    return WithLock([&](TStringTable& t) { return t.GetValuesMultiLine(Name); });
}

// Own name=value helpers ----------------------------------------------------

void TThreadStringTable::IncValue(const QString& Name, int AValue)
{
    // Reading, adding and writing happen under one lock, so two threads adding at once do not lose
    // a step.
    WithLock([&](TStringTable& t) {
        const QString current = t.GetValues(Name);
        // An empty value counts as 0, so adding 3 to it stores "3", and adding 3 to "5" stores
        // "8". Other text must be an integer within 32 bits, or EConvertError leaves here before
        // SetValues and the old value stays. The sum is formed in 64 bits, so 2147483647 plus 1
        // does not wrap round.
        const qint64 value = current.isEmpty() ? 0 : StrToIntStrict(current);
        t.SetValues(Name, QString::number(value + AValue));
    });
}

void TThreadStringTable::DecValue(const QString& Name, int AValue)
{
    WithLock([&](TStringTable& t) {
        const QString current = t.GetValues(Name);
        const qint64 value = current.isEmpty() ? 0 : StrToIntStrict(current);
        // Subtracts in 64 bits rather than calling IncValue with -AValue, because negating the
        // lowest int would overflow. An empty value less 3 becomes "-3".
        t.SetValues(Name, QString::number(value - AValue));
    });
}

void TThreadStringTable::DeleteByName(const QString& Name)
{
    // The index found is valid only while the rows stay put, so the search and the delete share
    // one lock. A name that is not found leaves the table unchanged, and one call deletes at most
    // one row.
    WithLock([&](TStringTable& t) {
        const int i = t.IndexOfName(Name);
        if (i >= 0)
            t.Delete(i);
    });
}

QString TThreadStringTable::TransformNameValue(int ARow) const
{
    // Builds one line for each defined column, with the same index picking the name and the cell.
    // Columns ID and NAME with cells 7 and Bolt give "ID=7" and "NAME=Bolt". One lock spans the
    // loop, so the columns and the row cannot change halfway.
    return WithLock([&](TStringTable& t) {
        QStringList lines;
        for (int c = 0; c < t.Columns().Count(); ++c)
            lines.append(t.ColName(c) + QLatin1Char('=') + t.GetCell(ARow, c));
        // The line break goes between lines only, with none after the last. A table without
        // columns gives an empty string.
        return lines.join(QStringLiteral("\r\n"));
    });
}

QString TThreadStringTable::GetColumnNames() const
{
    // The column list belongs to the inner table, so it is turned into text here, under the lock,
    // and only the text leaves.
    return WithLock([&](TStringTable& t) { return t.Columns().DelimitedText(); });
}

int TThreadStringTable::Tag() const
{
    // The tag is a field of this wrapper, not of the table, so the lambda ignores its argument and
    // uses WithLock just for the lock. Clearing or loading the table therefore does not touch it.
    return WithLock([&](TStringTable&) { return FTag; });
}

void TThreadStringTable::SetTag(int ATag)
{
    WithLock([&](TStringTable&) { FTag = ATag; });
}

QString TThreadStringTable::TagString() const
{
    // Returns a copy made under the lock, so a SetTagString in another thread cannot change the
    // string while it is being copied.
    return WithLock([&](TStringTable&) { return FTagString; });
}

void TThreadStringTable::SetTagString(const QString& ATagString)
{
    WithLock([&](TStringTable&) { FTagString = ATagString; });
}

} // namespace zelvo
