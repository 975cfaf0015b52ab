// JSON values and the JSON forms of TStringTable.

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelUtils.h"

#include <QLocale>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace zelvo {

namespace {

// The text-reading FromJson compares the returned status with this value, so every other text
// counts as a failure.
const QString Ok = QStringLiteral("ok");

// Builds a TJsonValue from the reader's events; numbers arrive as raw text.
class TJsonBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TJsonBuilder>
{
public:
    bool Null() { return Put(TJsonValue()); }
    bool Bool(bool AValue) { return Put(TJsonValue::MakeBool(AValue)); }
    bool RawNumber(const char* AText, rapidjson::SizeType ALength, bool)
    {
        return Put(TJsonValue::MakeNumber(QString::fromLatin1(AText, ALength)));
    }
    bool String(const char* AText, rapidjson::SizeType ALength, bool)
    {
        return Put(TJsonValue::MakeString(QString::fromUtf8(AText, ALength)));
    }
    // The name waits on FKeys until its value is complete. For {"a":{"b":1}} the stack holds a,
    // then a and b. The 1 takes b, and the closed inner object takes a.
    bool Key(const char* AText, rapidjson::SizeType ALength, bool)
    {
        FKeys.push_back(QString::fromUtf8(AText, ALength));
        return true;
    }
    bool StartObject() { return Open(TJsonValue::MakeObject()); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(TJsonValue::MakeArray()); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

    TJsonValue TakeResult() { return std::move(FResult); }

private:
    // Returning false makes RapidJSON stop with an error, so Parse yields no value. With
    // KMaxJsonDepth at 256, the container that would be number 257 is refused.
    bool Open(TJsonValue AValue)
    {
        if (FStack.size() >= KMaxJsonDepth)
            return false;
        FStack.push_back(std::move(AValue));
        return true;
    }
    // A container joins its parent only once it is complete. It must leave the stack before Put,
    // because Put attaches the value to whatever is then on top.
    bool Close()
    {
        TJsonValue value = std::move(FStack.back());
        FStack.pop_back();
        return Put(std::move(value));
    }
    bool Put(TJsonValue AValue)
    {
        // An empty stack means the value is the whole document. Otherwise the innermost open
        // container takes it, an object together with the most recent waiting name.
        if (FStack.empty()) {
            FResult = std::move(AValue);
        } else if (FStack.back().IsObject()) {
            FStack.back().AddMember(FKeys.back(), std::move(AValue));
            FKeys.pop_back();
        } else {
            FStack.back().Append(std::move(AValue));
        }
        return true;
    }

    // The containers still open, outermost first. Each is owned here until Close moves it into its
    // parent.
    std::vector<TJsonValue> FStack;
    std::vector<QString> FKeys;
    TJsonValue FResult;
};

// Calls itself for nested values, so the stack it uses grows with their depth. Parse limits that
// depth, but a tree built with Append and AddMember has no such limit.
void WriteValue(rapidjson::Writer<rapidjson::StringBuffer>& AWriter, const TJsonValue& AValue)
{
    switch (AValue.Kind()) {
    case TJsonValue::TKind::Null:
        AWriter.Null();
        break;
    case TJsonValue::TKind::False:
        AWriter.Bool(false);
        break;
    case TJsonValue::TKind::True:
        AWriter.Bool(true);
        break;
    // The stored text goes out unquoted and unchecked, so 2.50 stays 2.50. Whoever calls
    // MakeNumber must therefore pass a valid JSON number.
    case TJsonValue::TKind::Number: {
        const QByteArray text = AValue.Text().toLatin1();
        AWriter.RawValue(text.constData(), static_cast<rapidjson::SizeType>(text.size()),
                         rapidjson::kNumberType);
        break;
    }
    case TJsonValue::TKind::String: {
        const QByteArray text = AValue.Text().toUtf8();
        AWriter.String(text.constData(), static_cast<rapidjson::SizeType>(text.size()));
        break;
    }
    case TJsonValue::TKind::Array:
        AWriter.StartArray();
        for (const TJsonValue& element : AValue.Elements())
            WriteValue(AWriter, element);
        AWriter.EndArray();
        break;
    case TJsonValue::TKind::Object:
        AWriter.StartObject();
        for (const TJsonMember& member : AValue.Members()) {
            const QByteArray name = member.Name.toUtf8();
            AWriter.Key(name.constData(), static_cast<rapidjson::SizeType>(name.size()));
            WriteValue(AWriter, member.Value);
        }
        AWriter.EndObject();
        break;
    }
}

// Every character above 127 becomes '?': non-ASCII text reaches a table only
// when the sender escapes it.
QByteArray ToAsciiBytes(const QString& AText)
{
    // A reply is nearly always ASCII, which Qt checks and converts vectorised.
    if (QtPrivate::isAscii(AText))
        return AText.toLatin1();
    QByteArray bytes(AText.size(), Qt::Uninitialized);
    const QChar* in = AText.constData();
    char* out = bytes.data();
    for (qsizetype i = 0; i < AText.size(); ++i)
        out[i] = in[i].unicode() < 128 ? static_cast<char>(in[i].unicode()) : '?';
    return bytes;
}

// The operating system's decimal separator, read once: asking the system
// locale for every number would dominate reading a large reply.
const QString& SystemDecimalPoint()
{
    // A change of the system's separator while the program runs is not noticed, because the value
    // is kept from the first call.
    static const QString point = QLocale::system().decimalPoint();
    return point;
}

// An integer written with at most 11 characters prints as itself in the
// general float format, so it needs no conversion ("-0" does: it prints "0").
bool IsShortInteger(const QString& ANumber)
{
    // Eleven characters hold a sign and ten digits, as in "-1234567890". The loop below looks only
    // for characters other than digits and relies on the JSON parser for the rest of the number's
    // form.
    if (ANumber.size() > 11 || ANumber == QLatin1String("-0"))
        return false;
    for (qsizetype i = ANumber.startsWith(QLatin1Char('-')) ? 1 : 0; i < ANumber.size(); ++i)
        if (ANumber.at(i) < QLatin1Char('0') || ANumber.at(i) > QLatin1Char('9'))
            return false;
    return true;
}

// A JSON number as a table shows it: long integers exactly, everything else
// as a float with up to 15 digits and the system's decimal separator.
QString NumberText(const QString& ANumber)
{
    if (IsShortInteger(ANumber))
        return ANumber;
    // A double has only 15 to 17 significant digits, so a long identifier such as
    // 1234567890123456789 would change in the float path. An integer outside the 64-bit range
    // fails the conversion and does take that path.
    if (ANumber.size() > 11 && !ANumber.contains(QLatin1Char('.')) &&
        !ANumber.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        bool ok = false;
        const qlonglong value = ANumber.toLongLong(&ok);
        if (ok)
            return QString::number(value);
    }
    QString text = MyFloatToStr(ANumber.toDouble());
    // The float text carries the program's own separator, which is exchanged here for the
    // system's, so that both number paths show the same one.
    return text.replace(GFormatSettings.DecimalSeparator, SystemDecimalPoint());
}

// The text of a value in a table cell.
QString CellText(const TJsonValue& AValue)
{
    // Null becomes the word "null" here, whereas JsonToDelimitedString2 leaves it empty. Arrays
    // and objects give an empty cell, which keeps the later cells in their positions.
    switch (AValue.Kind()) {
    case TJsonValue::TKind::String:
        return AValue.Text();
    case TJsonValue::TKind::Number:
        return NumberText(AValue.Text());
    case TJsonValue::TKind::True:
        return QStringLiteral("true");
    case TJsonValue::TKind::False:
        return QStringLiteral("false");
    case TJsonValue::TKind::Null:
        return QStringLiteral("null");
    case TJsonValue::TKind::Array:
    case TJsonValue::TKind::Object:
        break;
    }
    return QString();
}

// Appends a plain decimal such as "-2.50" as NumberText writes it ("-2,5"),
// without converting it: with at most 15 significant digits and a decimal
// exponent from -5 to 14 the float text is these digits in fixed notation.
// False, with ARow unchanged, for any other number.
bool AppendPlainDecimal(QString& ARow, const char* AText, qsizetype ALength)
{
    const char* p = AText;
    const char* end = AText + ALength;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const char* intBegin = p;
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    const char* intEnd = p;
    const char* fracBegin = p;
    const char* fracEnd = p;
    if (p < end && *p == '.') {
        fracBegin = ++p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        fracEnd = p;
    }
    // Text left over, such as the exponent of 1e5, sends the number to NumberText. The check for
    // missing integer digits has to come before leading zeros are dropped, since "0.5" has none
    // left afterwards.
    if (p != end || intBegin == intEnd)
        return false;
    while (intBegin < intEnd && *intBegin == '0')
        ++intBegin;
    // Trailing zeros of the fraction are not shown and must not count as digits: "-2.50" keeps the
    // fraction "5", and "100.0" keeps none and so gets no separator.
    while (fracEnd > fracBegin && fracEnd[-1] == '0')
        --fracEnd;
    // With no integer part left, the zeros after the point only set the exponent. For 0.00012 this
    // pointer passes three zeros and stops at the 1, leaving two significant digits.
    const char* firstDigit = fracBegin;
    while (intBegin == intEnd && firstDigit < fracEnd && *firstDigit == '0')
        ++firstDigit;
    if (intBegin == intEnd && firstDigit == fracEnd) {
        ARow.append(QLatin1Char('0')); // zero has no sign
        return true;
    }
    // Counts significant digits only. Fraction zeros count when an integer part precedes them:
    // 1.05 has three digits, but 0.05 has one.
    const qsizetype digits = (intEnd - intBegin) + (fracEnd - (intBegin < intEnd ? fracBegin : firstDigit));
    // Four leading zeros, as in 0.00001, are exponent -5 and still accepted, while 0.000001 is
    // refused. This is the last test, and nothing has been appended before it, which is what
    // leaves ARow unchanged on false.
    if (digits > 15 || (intBegin == intEnd && firstDigit - fracBegin > 4))
        return false;
    if (negative)
        ARow.append(QLatin1Char('-'));
    if (intBegin < intEnd)
        ARow.append(QLatin1StringView(intBegin, intEnd - intBegin));
    else
        ARow.append(QLatin1Char('0'));
    // The fraction is written from its start, not from firstDigit, so 0.00012 keeps its three
    // zeros.
    if (fracEnd > fracBegin) {
        ARow.append(SystemDecimalPoint());
        ARow.append(QLatin1StringView(fracBegin, fracEnd - fracBegin));
    }
    return true;
}

// Appends a JSON number as a table shows it (NumberText), without a detour
// through QString and double for integers and plain decimals.
void AppendNumber(QString& ARow, const char* AText, qsizetype ALength)
{
    qsizetype i = ALength > 0 && AText[0] == '-' ? 1 : 0;
    // "-0" is excluded so that AppendPlainDecimal writes it as "0". Text of more than 11
    // characters is not copied here either; a 12-digit integer still passes through
    // AppendPlainDecimal, and one of 16 digits reaches NumberText.
    bool shortInteger = ALength <= 11 && i < ALength && !(ALength == 2 && AText[1] == '0' && i == 1);
    for (; shortInteger && i < ALength; ++i)
        shortInteger = AText[i] >= '0' && AText[i] <= '9';
    if (shortInteger)
        ARow.append(QLatin1StringView(AText, ALength));
    else if (!AppendPlainDecimal(ARow, AText, ALength))
        ARow.append(NumberText(QString::fromLatin1(AText, ALength)));
}

// Appends a JSON string's text without the cell delimiter "|".
void AppendCellText(QString& ARow, const char* AText, qsizetype ALength)
{
    // The row may already hold earlier cells and the delimiter that NextCell added. This length
    // marks where the present cell begins, so that a restart removes only this cell's text.
    const qsizetype rowLength = ARow.size();
    qsizetype start = 0;
    // Runs between bars are copied whole, so "a|b" adds "a" and then "b". At the first byte beyond
    // ASCII the partial copy is dropped and the entire string is decoded, since a UTF-8 sequence
    // cannot be copied byte by byte as Latin-1.
    for (qsizetype i = 0; i < ALength; ++i) {
        if (static_cast<unsigned char>(AText[i]) >= 0x80) {
            // Escaped characters beyond ASCII arrive as UTF-8.
            ARow.truncate(rowLength);
            ARow.append(QString::fromUtf8(AText, ALength).remove(QLatin1Char('|')));
            return;
        }
        if (AText[i] == '|') {
            ARow.append(QLatin1StringView(AText + start, i - start));
            start = i + 1;
        }
    }
    ARow.append(QLatin1StringView(AText + start, ALength - start));
}

// Reads the default form straight into rows while RapidJSON parses: the
// first member of the top object holds an array of row objects, whose values
// become the cells by position; the first row names the columns. A reply
// that breaks the form keeps the rows before the break and names the break;
// the parse goes on to tell invalid JSON from a malformed table.
class TDefaultFormReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TDefaultFormReader>
{
public:
    enum class TBreak
    {
        None,
        NotObject,  // the text is JSON but not an object
        NoMember,   // the object has no member
        InvalidCast // rows not an array, or a row not an object
    };

    // ABareArray: the text is the array itself, as if it were the first member.
    TDefaultFormReader(QChar ADelimiter, bool ABareArray) : FDelimiter(ADelimiter)
    {
        // The state is set as if the object's brace and first name had already been read. The
        // array's opening bracket then takes the same path as in the full form, and the depths
        // keep their meaning.
        if (ABareArray) {
            FDepth = 1;
            FMembers = 1;
            FRowsNext = true;
        }
    }

    bool Null() { return Scalar("null", 4); }
    bool Bool(bool AValue) { return AValue ? Scalar("true", 4) : Scalar("false", 5); }
    bool RawNumber(const char* AText, rapidjson::SizeType ALength, bool)
    {
        if (InCell())
            AppendNumber(NextCell(), AText, ALength);
        else
            Misplaced();
        return true;
    }
    bool String(const char* AText, rapidjson::SizeType ALength, bool)
    {
        if (InCell())
            AppendCellText(NextCell(), AText, ALength);
        else
            Misplaced();
        return true;
    }
    bool Key(const char* AText, rapidjson::SizeType ALength, bool)
    {
        // FMembers counts names of the top object only, so just its first member can hold the
        // rows. Names inside a row are collected while FRow is still 0. Later rows are placed by
        // position: {"a":1,"b":2} followed by {"b":3,"a":4} gives "1|2" and "3|4" under a|b.
        if (FDepth == 1 && ++FMembers == 1)
            FRowsNext = true;
        else if (FDepth == 3 && FInRows && FRow == 0 && FBreak == TBreak::None)
            FNames.append(QString::fromUtf8(AText, ALength));
        return true;
    }
    bool StartObject()
    {
        if (FDepth >= KMaxJsonDepth)
            return false;
        if (FDepth == 2 && FInRows && FBreak == TBreak::None) {
            FCells = 0;
            // Emptying the line this way keeps its buffer for the next row.
            FLine.resize(0);
        } else if (InCell()) {
            NextCell(); // a nested value is an empty cell
        } else if (FDepth > 0) {
            Misplaced();
        }
        // Depth is counted for ignored values as well, because the closing events lower it without
        // knowing whether the value was used.
        ++FDepth;
        return true;
    }
    bool EndObject(rapidjson::SizeType)
    {
        --FDepth;
        if (FDepth == 0 && FMembers == 0)
            Break(TBreak::NoMember);
        // Depth 2 after the decrement means that a row has just closed. An object nested in a cell
        // returns to depth 3 and so ends no row.
        if (FDepth == 2 && FInRows && FBreak == TBreak::None) {
            // The row is a deep copy of FLine. Sharing the text would make the next change to
            // FLine detach and give up the reused buffer.
            FRows.append(QString(FLine.constData(), FLine.size()));
            ++FRow;
        }
        return true;
    }
    bool StartArray()
    {
        if (FDepth >= KMaxJsonDepth)
            return false;
        if (FDepth == 1 && FRowsNext) {
            FRowsNext = false;
            FInRows = true;
        } else if (InCell()) {
            NextCell();
        } else {
            Misplaced();
        }
        ++FDepth;
        return true;
    }
    bool EndArray(rapidjson::SizeType)
    {
        // Depth 1 means that the rows array, or an array in a later member, has closed. Rows are
        // no longer expected, so objects in later members are passed over.
        if (--FDepth == 1)
            FInRows = false;
        return true;
    }

    TBreak Broken() const { return FBreak; }
    const QStringList& Rows() const { return FRows; }
    // The column names when a first row was read.
    std::optional<QString> Names() const
    {
        return FRow > 0 ? std::optional<QString>(FNames.join(QLatin1Char('|'))) : std::nullopt;
    }

private:
    bool InCell() const { return FDepth == 3 && FInRows && FBreak == TBreak::None; }
    QString& NextCell()
    {
        // The count decides on the delimiter, not the length of the line, because the first cell
        // may be empty: {"a":"","b":1} has to become "|1".
        if (FCells++ > 0)
            FLine.append(FDelimiter);
        return FLine;
    }
    bool Scalar(const char* AText, qsizetype ALength)
    {
        if (InCell())
            NextCell().append(QLatin1StringView(AText, ALength));
        else
            Misplaced();
        return true;
    }
    // A value where the form wants something else.
    void Misplaced()
    {
        // Depth tells what was expected: 0 the top object, 1 the rows array, 2 a row object. A
        // value anywhere else, such as in a later member or inside a nested cell, is ignored
        // without a break.
        if (FDepth == 0)
            Break(TBreak::NotObject);
        else if (FDepth == 1 && FRowsNext) {
            FRowsNext = false;
            Break(TBreak::InvalidCast);
        } else if (FDepth == 2 && FInRows)
            Break(TBreak::InvalidCast);
    }
    void Break(TBreak ABreak)
    {
        // Only the first break is kept. Once it is set, InCell is false and no further row is
        // stored, although parsing continues.
        if (FBreak == TBreak::None)
            FBreak = ABreak;
    }

    const QChar FDelimiter;
    // Containers now open: 1 is inside the top object, 2 inside the rows array, 3 inside a row,
    // and more inside a nested cell.
    int FDepth = 0;
    int FMembers = 0;
    // True from the first member's name until its value begins.
    bool FRowsNext = false;
    bool FInRows = false;
    TBreak FBreak = TBreak::None;
    int FRow = 0;
    int FCells = 0;
    QString FLine;
    QStringList FRows;
    QStringList FNames;
};

[[noreturn]] void InvalidCast()
{
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

// Batches the change notifications of a bulk load, also when it fails.
class TUpdateBracket
{
public:
    explicit TUpdateBracket(TStringList& AList) : FList(AList) { FList.BeginUpdate(); }
    // Runs during stack unwinding too, so BeginUpdate is matched when a row raises. The list must
    // outlive the bracket, which holds only a reference.
    ~TUpdateBracket() { FList.EndUpdate(); }
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    TStringList& FList;
};

} // namespace

// ---------------------------------------------------------------------------
// TJsonValue

TJsonValue TJsonValue::MakeString(const QString& AText)
{
    TJsonValue value;
    value.FKind = TKind::String;
    value.FText = AText;
    return value;
}

TJsonValue TJsonValue::MakeNumber(const QString& ANumber)
{
    TJsonValue value;
    value.FKind = TKind::Number;
    value.FText = ANumber;
    return value;
}

TJsonValue TJsonValue::MakeBool(bool AValue)
{
    TJsonValue value;
    value.FKind = AValue ? TKind::True : TKind::False;
    return value;
}

TJsonValue TJsonValue::MakeArray()
{
    TJsonValue value;
    value.FKind = TKind::Array;
    return value;
}

TJsonValue TJsonValue::MakeObject()
{
    TJsonValue value;
    value.FKind = TKind::Object;
    return value;
}

void TJsonValue::Append(TJsonValue AValue)
{
    FElements.push_back(std::move(AValue));
}

// Names are not checked for duplicates: repeated members are all kept and written out again, but
// Member finds only the first.
void TJsonValue::AddMember(const QString& AName, TJsonValue AValue)
{
    FMembers.push_back(TJsonMember{AName, std::move(AValue)});
}

// The pointer refers into FMembers. Adding a member to this value, or destroying it, makes the
// pointer invalid.
const TJsonValue* TJsonValue::Member(const QString& AName) const
{
    for (const TJsonMember& member : FMembers)
        if (member.Name == AName)
            return &member.Value;
    return nullptr;
}

QByteArray TJsonValue::ToJsonText() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    WriteValue(writer, *this);
    return QByteArray(buffer.GetString(), static_cast<qsizetype>(buffer.GetSize()));
}

std::optional<TJsonValue> TJsonValue::Parse(const QByteArray& AUtf8)
{
    rapidjson::MemoryStream stream(AUtf8.constData(), static_cast<size_t>(AUtf8.size()));
    rapidjson::Reader reader;
    TJsonBuilder builder;
    // Numbers as strings make the reader call RawNumber, which preserves digits that a double
    // would lose. Iterative parsing keeps the reader's state off the call stack, so nesting in the
    // text does not deepen it.
    constexpr unsigned flags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;
    if (reader.Parse<flags>(stream, builder).IsError())
        return std::nullopt;
    return builder.TakeResult();
}

// ---------------------------------------------------------------------------
// Flattened objects

QString JsonToDelimitedString(const QString& AJson)
{
    const std::optional<TJsonValue> value = TJsonValue::Parse(ToAsciiBytes(AJson));
    if (!value)
        throw Exception(QStringLiteral("JsonToDelimitedString:Invalid JSON."));
    return JsonToDelimitedString2(*value);
}

QString JsonToDelimitedString2(const TJsonValue& AJson)
{
    if (!AJson.IsObject())
        InvalidCast();
    QString result;
    // Each member adds its text and a bar, and the last bar is removed at the end:
    // {"a":"x","b":null,"c":2.50} gives "x||2.50". Nested values leave text empty as null does.
    for (const TJsonMember& member : AJson.Members()) {
        const TJsonValue& value = member.Value;
        QString text;
        if (value.Kind() == TJsonValue::TKind::String || value.Kind() == TJsonValue::TKind::Number)
            text = value.Text();
        else if (value.Kind() == TJsonValue::TKind::True)
            text = QStringLiteral("true");
        else if (value.Kind() == TJsonValue::TKind::False)
            text = QStringLiteral("false");
        // A string whose content is the word null, in any case, is emptied as well, just like a
        // real null.
        if (text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            text.clear();
        result += text + QLatin1Char('|');
    }
    if (!Empty(result))
        result.chop(1);
    return result;
}

// ---------------------------------------------------------------------------
// TStringTable

TJsonValue TStringTable::ToJson() const
{
    TJsonValue lines = TJsonValue::MakeArray();
    for (int i = 0; i < Count(); ++i)
        lines.Append(TJsonValue::MakeString(GetStrings(i)));
    TJsonValue result = TJsonValue::MakeObject();
    result.AddMember(QStringLiteral("columns"), TJsonValue::MakeString(AColumns->DelimitedText()));
    result.AddMember(QStringLiteral("lines"), std::move(lines));
    return result;
}

bool TStringTable::FromJson(const QString& AName, const QString& AJson)
{
    // A bare array stands for the first member of an object: the default form.
    const bool bareArray = TrimText(AJson).startsWith(QLatin1Char('['));
    if (AName.isEmpty())
        return FromJsonDefault(AJson, bareArray);
    QString text = AJson;
    // The named form needs an object at the top, and a bare array would raise the cast error
    // below. Wrapped, its only member is an array and not a table, so the result is false and the
    // table is cleared.
    if (bareArray)
        text = QStringLiteral("{\"array\": ") + text + QLatin1Char('}');
    const std::optional<TJsonValue> value = TJsonValue::Parse(ToAsciiBytes(text));
    // Checked before anything is cleared. Text that is not JSON goes on as a null pointer instead,
    // which empties the table and gives false.
    if (value && !value->IsObject())
        InvalidCast();
    // The error text is dropped here. A caller who needs it has to parse the text and use the
    // overload that returns it. "ok" with no rows also gives false.
    return FromJson(AName, value ? &*value : nullptr) == Ok && Count() > 0;
}

bool TStringTable::FromJsonDefault(const QString& AJson, bool ABareArray)
{
    // Parsed in place: the strings are read where they stand instead of being copied first.
    QByteArray bytes = ToAsciiBytes(AJson);
    // The parser unescapes strings inside this buffer, so bytes must stay alive and untouched
    // until Parse returns. The stream has no length and relies on the terminating zero that
    // QByteArray keeps.
    rapidjson::InsituStringStream stream(bytes.data());
    rapidjson::Reader reader;
    TDefaultFormReader form(ColDelimiter(), ABareArray);
    constexpr unsigned flags =
        rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag;
    const bool valid = !reader.Parse<flags>(stream, form).IsError();
    // This has to come before Clear, so that a wrong kind of JSON leaves the old rows and columns
    // in place. Invalid JSON, by contrast, empties both.
    if (valid && form.Broken() == TDefaultFormReader::TBreak::NotObject)
        InvalidCast();
    Clear();
    AColumns->Clear();
    if (!valid)
        return false;
    // Rows and columns are stored before a break is reported, so a caller that catches the
    // exception finds the table filled up to the faulty row.
    ReplaceAll(form.Rows());
    // Without a complete first row there are no names, and the columns stay empty.
    if (const std::optional<QString> names = form.Names())
        DefineColumns(*names);
    const QString prefix = QStringLiteral("StringTable.FromJson:Invalid default format:");
    switch (form.Broken()) {
    case TDefaultFormReader::TBreak::None:
    // Already raised above for valid text, so it has nothing to do here.
    case TDefaultFormReader::TBreak::NotObject:
        break;
    case TDefaultFormReader::TBreak::NoMember:
        throw Exception(prefix + QStringLiteral("List index out of bounds (0)"));
    case TDefaultFormReader::TBreak::InvalidCast:
        throw Exception(prefix + QStringLiteral("Invalid class typecast"));
    }
    return Count() > 0;
}

QString TStringTable::FromJson(const QString& AName, const TJsonValue* AJson)
{
    if (AJson && !AJson->IsObject())
        InvalidCast();
    Clear();
    AColumns->Clear();
    if (!AJson)
        return QStringLiteral("FromJson:Json empty.");
    if (AName.isEmpty()) {
        TUpdateBracket bracket(*this);
        try {
            // An object without members has no first value to read, so this check guards the call
            // to front below.
            if (AJson->Members().empty())
                throw EListError(QStringLiteral("List index out of bounds (0)"));
            const TJsonValue& rows = AJson->Members().front().Value;
            if (!rows.IsArray())
                InvalidCast();
            bool first = true;
            for (const TJsonValue& element : rows.Elements()) {
                if (!element.IsObject())
                    InvalidCast();
                QStringList cells;
                QStringList names;
                for (const TJsonMember& member : element.Members()) {
                    // A bar inside a value would shift every later cell of the row, so it is
                    // removed: "a|b" is stored as "ab".
                    cells.append(CellText(member.Value).remove(QLatin1Char('|')));
                    if (first)
                        names.append(member.Name);
                }
                Add(cells.join(ColDelimiter()));
                // The first row names the columns for all rows. Later rows keep their own member
                // order and are not matched by name.
                if (first)
                    DefineColumns(names.join(QLatin1Char('|')));
                first = false;
            }
        } catch (const Exception& e) {
            // Rows added before the failure remain in the table. The bracket lies outside the try
            // block, so the update ends only after this exception leaves.
            throw Exception(QStringLiteral("StringTable.FromJson:Invalid default format:") + e.message());
        }
        return Ok;
    }

    // Only the status "error", in any case, stops the reading. A missing or different status goes
    // on to the table. By now the old content is already gone.
    if (const TJsonValue* status = AJson->Member(QStringLiteral("status"));
        status && SameText(CellText(*status), QStringLiteral("error"))) {
        const TJsonValue* message = AJson->Member(QStringLiteral("message"));
        return message ? CellText(*message) : QStringLiteral("FromJson:Error message not defined.");
    }
    // A member of the wrong kind is reported like a missing one.
    const TJsonValue* table = AJson->Member(AName);
    if (!table || !table->IsObject())
        return QStringLiteral("FromJson:Table \"%1\" not defined.").arg(AName);
    const TJsonValue* columns = table->Member(QStringLiteral("columns"));
    if (!columns || columns->Kind() != TJsonValue::TKind::String)
        return QStringLiteral("FromJson:Columns not defined.");
    // Columns are set before the lines are checked, so a table without lines ends with its columns
    // defined and no rows.
    DefineColumns(columns->Text());
    const TJsonValue* lines = table->Member(QStringLiteral("lines"));
    if (!lines || !lines->IsArray())
        return QStringLiteral("FromJson:Lines not defined.");
    TUpdateBracket bracket(*this);
    // Each line is a whole row already joined, so its bars are kept, unlike those in the cells of
    // the default form. A line that is an array or object becomes an empty row.
    for (const TJsonValue& line : lines->Elements())
        Add(CellText(line));
    return Ok;
}

} // namespace zelvo
