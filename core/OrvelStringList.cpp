/*
 * Keeps rows of text and one object slot per row in two parallel lists, and converts the rows to
 * and from line text, delimited text and encoded bytes. FStrings and FObjects must stay the same
 * length and order, so a method that adds, removes or moves rows changes both before it calls
 * NotifyChanged. Loading runs from file to stream to SetText, which, like the delimited readers
 * and Assign, ends in ReplaceAll; saving runs the other way through Text. NotifyChanged counts
 * edits and either calls Changed at once or leaves that to the last EndUpdate.
 */
#include "OrvelStringList.h"

#include "Exceptions.h"
#include "OrvelUtils.h"

#include <QFile>
#include <QObject>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <numeric>

namespace zelvo {

namespace {

const QString CRLF = QStringLiteral("\r\n");

bool SameCaseless(QStringView A, QStringView B)
{
    // Qt folds case unit by unit, so texts of other lengths never compare equal.
    return A.size() == B.size() && A.compare(B, Qt::CaseInsensitive) == 0;
}

// Sort order of Sort and Find: case-insensitive under the user's locale.
int CompareRows(const QString& A, const QString& B)
{
    // Both sides are folded first because the locale comparison by itself tells upper from lower
    // case.
    return QString::localeAwareCompare(A.toCaseFolded(), B.toCaseFolded());
}

bool IsBlank(QChar C)
{
    // NUL is left out, so reading keeps it as ordinary text; JoinDelimited tests for it
    // separately.
    return C.unicode() >= 1 && C.unicode() <= 32;
}

} // namespace

TStringList::TStringList() = default;

TStringList::~TStringList()
{
    // Deletes the objects directly rather than through Clear, so no change notification runs
    // during destruction.
    if (FOwnsObjects)
        qDeleteAll(FObjects);
}

void TStringList::CheckIndex(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

void TStringList::ReleaseObject(int AIndex)
{
    if (FOwnsObjects)
        delete FObjects[AIndex];
    // The slot is nulled so it holds no dangling pointer until the caller removes it.
    FObjects[AIndex] = nullptr;
}

void TStringList::Changed() {}

void TStringList::NotifyChanged(bool AAppended)
{
    // Counted before the bracket test, so Edits moves at once even while Changed is held back.
    if (!AAppended)
        ++FEdits;
    if (FUpdateCount > 0)
        FChangedInUpdate = true;
    else
        Changed();
}

void TStringList::BeginUpdate()
{
    ++FUpdateCount;
}

void TStringList::EndUpdate()
{
    // The order of the tests matters: an EndUpdate without a BeginUpdate stops at the first one
    // and cannot push the count below zero, and inner levels of nested brackets only count down. A
    // bracket in which nothing changed ends silently.
    if (FUpdateCount == 0 || --FUpdateCount > 0 || !FChangedInUpdate)
        return;
    // Reset before the call, so an update bracket opened inside an override of Changed does not
    // find the old flag and notify again.
    FChangedInUpdate = false;
    Changed();
}

void TStringList::SetCapacity(int ACapacity)
{
    if (ACapacity < Count())
        throw EListError(QStringLiteral("List capacity out of bounds (%1)").arg(ACapacity));
    FStrings.reserve(ACapacity);
    FObjects.reserve(ACapacity);
}

QString TStringList::GetStrings(int AIndex) const
{
    CheckIndex(AIndex);
    return FStrings.at(AIndex);
}

// The reference points into FStrings, so use it before the next change of the list.
const QString& TStringList::RowRef(int AIndex) const
{
    CheckIndex(AIndex);
    return FStrings.at(AIndex);
}

void TStringList::SetStrings(int AIndex, const QString& S)
{
    CheckIndex(AIndex);
    // Only the text is replaced; the row keeps its object.
    FStrings[AIndex] = S;
    NotifyChanged();
}

QObject* TStringList::GetObject(int AIndex) const
{
    CheckIndex(AIndex);
    return FObjects.at(AIndex);
}

void TStringList::PutObject(int AIndex, QObject* AObject)
{
    CheckIndex(AIndex);
    FObjects[AIndex] = AObject;
    NotifyChanged();
}

int TStringList::Add(const QString& S)
{
    return AddObject(S, nullptr);
}

int TStringList::AddObject(const QString& S, QObject* AObject)
{
    FStrings.append(S);
    FObjects.append(AObject);
    // An append leaves the earlier rows as they were, so it is not counted as an edit.
    NotifyChanged(true);
    return Count() - 1;
}

void TStringList::AddStrings(const TStringList& AStrings)
{
    AddStrings(AStrings.FStrings);
}

void TStringList::AddStrings(const QStringList& AStrings)
{
    if (AStrings.isEmpty())
        return;
    FStrings.append(AStrings);
    // Fills just the new slots with null; objects already attached stay where they are.
    FObjects.resize(FStrings.size(), nullptr);
    NotifyChanged(true);
}

void TStringList::Insert(int AIndex, const QString& S)
{
    // Unlike CheckIndex this accepts AIndex equal to Count(), which puts the row at the end. Even
    // then it counts as an edit, unlike Add.
    if (AIndex < 0 || AIndex > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    FStrings.insert(AIndex, S);
    FObjects.insert(AIndex, nullptr);
    NotifyChanged();
}

void TStringList::Delete(int AIndex)
{
    CheckIndex(AIndex);
    // Must come before the removals, while AIndex still refers to this row's object.
    ReleaseObject(AIndex);
    FStrings.removeAt(AIndex);
    FObjects.removeAt(AIndex);
    NotifyChanged();
}

void TStringList::Clear()
{
    // Clearing an empty list is no change, so it neither counts as an edit nor notifies.
    if (Count() == 0)
        return;
    if (FOwnsObjects)
        qDeleteAll(FObjects);
    FStrings.clear();
    FObjects.clear();
    NotifyChanged();
}

void TStringList::Exchange(int AIndex1, int AIndex2)
{
    // Both indexes are checked before anything moves, so a bad second one leaves the list
    // untouched.
    CheckIndex(AIndex1);
    CheckIndex(AIndex2);
    FStrings.swapItemsAt(AIndex1, AIndex2);
    FObjects.swapItemsAt(AIndex1, AIndex2);
    NotifyChanged();
}

void TStringList::Assign(const TStringList& ASource)
{
    // Assigning a list to itself must do nothing: ReplaceAll would drop its objects. Delimiter,
    // quote and encoding settings are not taken over.
    if (&ASource != this)
        ReplaceAll(ASource.FStrings);
}

void TStringList::ReplaceAll(const QStringList& ARows)
{
    if (FOwnsObjects)
        qDeleteAll(FObjects);
    FStrings = ARows;
    // Gives every new row an empty slot, which also drops the old pointers, deleted just above if
    // owned.
    FObjects = QList<QObject*>(FStrings.size(), nullptr);
    NotifyChanged();
}

int TStringList::IndexOf(const QString& S) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameCaseless(FStrings.at(i), S))
            return i;
    return -1;
}

int TStringList::IndexOfName(const QString& AName) const
{
    // A name ends at a row's first '=', so one with a '=' in it is never found; any other is
    // found where the '=' follows right after it. Settings and variables are looked up by name
    // all the time: no row is searched or copied for that.
    const qsizetype n = AName.size();
    if (AName.contains(QLatin1Char('=')))
        return -1;
    for (int i = 0; i < Count(); ++i) {
        const QStringView row = FStrings.at(i);
        // The length test guards row[n]. For "port", n is 4: "Port=80" matches, while "Portal=1"
        // fails because row[4] is 'a'. An empty name finds a row that starts with '='.
        if (row.size() > n && row[n] == QLatin1Char('=') && SameCaseless(row.first(n), AName))
            return i;
    }
    return -1;
}

// Narrows to the first row not below S, so AIndex is the first match, or the place where S would
// have to be inserted to keep the order. With rows a, b, b, c and S = b: mid 1 matches and hi
// becomes 0, mid 0 is lower and lo becomes 1, so AIndex is 1.
bool TStringList::Find(const QString& S, int& AIndex) const
{
    int lo = 0;
    int hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareRows(FStrings.at(mid), S);
        if (c < 0) {
            lo = mid + 1;
        } else {
            // Goes on to the left even after a match, to reach the first of several equal rows.
            hi = mid - 1;
            if (c == 0)
                found = true;
        }
    }
    AIndex = lo;
    return found;
}

void TStringList::Sort()
{
    if (Count() < 2)
        return;
    // Sorts row numbers instead of rows, so one order can be applied to texts and objects alike.
    // The sort is stable: rows that differ only in case keep their relative order.
    QList<int> order(Count());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return CompareRows(FStrings.at(a), FStrings.at(b)) < 0; });
    QStringList rows;
    QList<QObject*> objects;
    rows.reserve(Count());
    objects.reserve(Count());
    for (int i : order) {
        rows.append(FStrings.at(i));
        objects.append(FObjects.at(i));
    }
    FStrings = rows;
    FObjects = objects;
    NotifyChanged();
}

QString TStringList::GetNames(int AIndex) const
{
    const QString row = GetStrings(AIndex);
    const qsizetype p = row.indexOf(QLatin1Char('='));
    return p >= 0 ? row.left(p) : QString();
}

QString TStringList::GetValues(const QString& AName) const
{
    const int i = IndexOfName(AName);
    return i >= 0 ? GetValueFromIndex(i) : QString();
}

// An empty value removes the row, and does nothing if the name is absent. On replacement the name
// takes the caller's spelling: setting "port" to 81 turns "Port=80" into "port=81".
void TStringList::SetValues(const QString& AName, const QString& AValue)
{
    int i = IndexOfName(AName);
    if (AValue.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString row = AName + QLatin1Char('=') + AValue;
    if (i < 0)
        Add(row);
    else
        SetStrings(i, row);
}

QString TStringList::GetValueFromIndex(int AIndex) const
{
    const QString row = GetStrings(AIndex);
    // Splits at the first '=' only, so "a=b=c" has the value "b=c". A row without '=' gives an
    // empty text.
    const qsizetype p = row.indexOf(QLatin1Char('='));
    return p >= 0 ? row.mid(p + 1) : QString();
}

void TStringList::SetValueFromIndex(int AIndex, const QString& AValue)
{
    if (AValue.isEmpty())
        Delete(AIndex);
    else
        SetStrings(AIndex, GetNames(AIndex) + QLatin1Char('=') + AValue);
}

QString TStringList::Text() const
{
    QString result;
    for (const QString& row : FStrings) {
        result += row;
        result += CRLF;
    }
    return result;
}

// A line break ends a row rather than starting another, so "a\r\n" is one row and what Text writes
// reads back with the same count. "a\r\n\nb" gives a, an empty row and b.
void TStringList::SetText(const QString& AText)
{
    QStringList rows;
    qsizetype start = 0;
    const qsizetype n = AText.size();
    while (start < n) {
        qsizetype p = start;
        while (p < n && AText.at(p) != QLatin1Char('\r') && AText.at(p) != QLatin1Char('\n'))
            ++p;
        rows.append(AText.mid(start, p - start));
        // Takes a CR and then an LF, each if present, so CR LF counts as one break.
        if (p < n && AText.at(p) == QLatin1Char('\r'))
            ++p;
        if (p < n && AText.at(p) == QLatin1Char('\n'))
            ++p;
        start = p;
    }
    ReplaceAll(rows);
}

QString TStringList::JoinDelimited(QChar ADelimiter, QChar AQuote, bool AStrict) const
{
    const bool quoting = !AQuote.isNull();
    // A lone empty row is written as two quote characters, since plain empty text would read back
    // as a list without rows.
    if (Count() == 1 && FStrings.first().isEmpty())
        return quoting ? QString(2, AQuote) : QString();
    QString result;
    for (int i = 0; i < Count(); ++i) {
        const QString& s = FStrings.at(i);
        // Blanks call for quotes only when not strict, because only then do they separate items on
        // reading. As CommaText, the rows a b and c"d become "a b","c""d".
        const bool needsQuotes =
            quoting && std::any_of(s.begin(), s.end(), [&](QChar c) {
                return c == AQuote || c == ADelimiter || c.isNull() || (!AStrict && IsBlank(c));
            });
        if (i > 0)
            result += ADelimiter;
        if (needsQuotes) {
            QString inner = s;
            inner.replace(AQuote, QString(2, AQuote));
            result += AQuote + inner + AQuote;
        } else {
            result += s;
        }
    }
    return result;
}

// Reads what JoinDelimited writes. When not strict, blanks separate items as the delimiter does,
// so with a comma "a b,c" gives three rows; "a,,b" also gives three, the middle one empty.
void TStringList::SplitDelimited(const QString& AText, QChar ADelimiter, QChar AQuote, bool AStrict)
{
    const bool quoting = !AQuote.isNull();
    const qsizetype n = AText.size();
    QStringList rows;
    qsizetype p = 0;
    auto skipBlanks = [&] {
        if (!AStrict)
            while (p < n && IsBlank(AText.at(p)))
                ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (quoting && AText.at(p) == AQuote) {
            ++p;
            // A doubled quote stands for one quote character, a single one closes the item.
            // Without a closing quote the item runs to the end of the text.
            while (p < n) {
                if (AText.at(p) == AQuote) {
                    if (p + 1 < n && AText.at(p + 1) == AQuote) {
                        item += AQuote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += AText.at(p++);
            }
        }
        // Unquoted text, or what follows a closing quote up to the delimiter.
        const qsizetype start = p;
        while (p < n && AText.at(p) != ADelimiter && (AStrict || !IsBlank(AText.at(p))))
            ++p;
        item += AText.mid(start, p - start);
        rows.append(item);
        skipBlanks();
        if (p < n && AText.at(p) == ADelimiter) {
            ++p;
            // A delimiter at the very end is followed by one more, empty item, which the loop
            // would not reach: "a," gives two rows.
            if (p == n)
                rows.append(QString());
            skipBlanks();
        }
    }
    ReplaceAll(rows);
}

QString TStringList::DelimitedText() const
{
    return JoinDelimited(FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStringList::SetDelimitedText(const QString& AText)
{
    SplitDelimited(AText, FDelimiter, FQuoteChar, FStrictDelimiter);
}

QString TStringList::CommaText() const
{
    return JoinDelimited(QLatin1Char(','), QLatin1Char('"'), false);
}

void TStringList::SetCommaText(const QString& AText)
{
    SplitDelimited(AText, QLatin1Char(','), QLatin1Char('"'), false);
}

// Picks the encoding by the leading mark, and Ansi without one. FEncoding is set before SetText,
// so an override of Changed already sees the new encoding.
void TStringList::LoadFromStream(QIODevice& AStream)
{
    QByteArray bytes = AStream.readAll();
    // The mark is removed here; the decoder keeps a second one as the text's first character
    // (it would drop it by default, and one more with every save and load).
    const auto decode = [](QStringConverter::Encoding AEncoding, const QByteArray& ABytes) {
        return QString(QStringDecoder(AEncoding, QStringConverter::Flag::ConvertInitialBom)(ABytes));
    };
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        FEncoding = TTextEncoding::Utf8;
        text = decode(QStringConverter::Utf8, bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        FEncoding = TTextEncoding::Utf16LE;
        text = decode(QStringConverter::Utf16LE, bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        FEncoding = TTextEncoding::Utf16BE;
        text = decode(QStringConverter::Utf16BE, bytes.mid(2));
    } else {
        FEncoding = TTextEncoding::Ansi;
        text = AnsiDecode(bytes);
    }
    SetText(text);
}

void TStringList::SaveToStream(QIODevice& AStream) const
{
    const QString text = Text();
    QByteArray bytes;
    switch (FEncoding) {
    case TTextEncoding::Ansi:
        bytes = AnsiEncode(text);
        break;
    case TTextEncoding::Utf8:
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        break;
    case TTextEncoding::Utf16LE:
        // The encoder writes no mark by default, so it is put in front by hand.
        bytes = QByteArray("\xFF\xFE") + QByteArray(QStringEncoder(QStringConverter::Utf16LE)(text));
        break;
    case TTextEncoding::Utf16BE:
        bytes = QByteArray("\xFE\xFF") + QByteArray(QStringEncoder(QStringConverter::Utf16BE)(text));
        break;
    }
    // A short write counts as a failure too, not just the error result -1.
    if (AStream.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Stream write error: %1").arg(AStream.errorString()));
}

void TStringList::LoadFromFile(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    // Reached only once the file is open, so a failed open leaves rows and encoding as they were.
    LoadFromStream(file);
}

void TStringList::SaveToFile(const QString& AFileName) const
{
    // Written to a temporary file and renamed, so a failure leaves the old file intact.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, file.errorString()));
    // If this throws, commit is not reached and QSaveFile discards the temporary file.
    SaveToStream(file);
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, file.errorString()));
}

} // namespace zelvo
