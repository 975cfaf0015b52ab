#pragma once

// An ordered list of text lines with name=value access, delimited-text import
// and export, sorting, and text files: the base of the string tables.

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;
class QObject;

namespace zelvo {

// What Add does with a duplicate in a sorted list; kept as an attribute only.
enum class TDuplicates
{
    dupIgnore,
    dupAccept,
    dupError
};

// Encoding of text files and streams. Ansi is Windows-1252 without a
// byte-order mark; the others are written with their mark.
enum class TTextEncoding
{
    Ansi,
    Utf8,
    Utf16LE,
    Utf16BE
};

class TStringList
{
public:
    TStringList();
    virtual ~TStringList();
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    int Count() const { return static_cast<int>(FStrings.size()); }
    int Capacity() const { return static_cast<int>(FStrings.capacity()); }
    void SetCapacity(int ACapacity);

    // Index errors raise EListError "List index out of bounds (N)".
    QString GetStrings(int AIndex) const;
    void SetStrings(int AIndex, const QString& S);
    QObject* GetObject(int AIndex) const;
    void PutObject(int AIndex, QObject* AObject);

    int Add(const QString& S);
    int AddObject(const QString& S, QObject* AObject);
    void AddStrings(const TStringList& AStrings);
    void AddStrings(const QStringList& AStrings);
    void Insert(int AIndex, const QString& S);
    void Delete(int AIndex);
    void Clear();
    void Exchange(int AIndex1, int AIndex2);
    // Replaces all rows by another list's (objects are not copied).
    void Assign(const TStringList& ASource);
    QStringList ToStringList() const { return FStrings; }

    // Whole-row and name lookups ignore letter case; -1 when not found.
    int IndexOf(const QString& S) const;
    int IndexOfName(const QString& AName) const;
    // Binary search; meaningful only after Sort.
    bool Find(const QString& S, int& AIndex) const;
    // By whole row text, ignoring letter case.
    void Sort();

    // name=value rows: the name is the text before the first '='.
    QString GetNames(int AIndex) const;
    QString GetValues(const QString& AName) const;
    // Replaces the first match, appends a new row, or deletes the row when AValue is empty.
    void SetValues(const QString& AName, const QString& AValue);
    QString GetValueFromIndex(int AIndex) const;
    void SetValueFromIndex(int AIndex, const QString& AValue);

    // Every row followed by CR LF; reading splits at CR LF, CR or LF.
    QString Text() const;
    void SetText(const QString& AText);

    QString DelimitedText() const;
    void SetDelimitedText(const QString& AText);
    // Comma-separated, quoted with '"', blanks also separate on reading.
    QString CommaText() const;
    void SetCommaText(const QString& AText);
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar ADelimiter) { FDelimiter = ADelimiter; }
    // A null QChar means no quoting.
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar AQuoteChar) { FQuoteChar = AQuoteChar; }
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool AStrict) { FStrictDelimiter = AStrict; }

    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates ADuplicates) { FDuplicates = ADuplicates; }
    // Owned objects are deleted with their row.
    bool OwnsObjects() const { return FOwnsObjects; }
    void SetOwnsObjects(bool AOwns) { FOwnsObjects = AOwns; }

    // The encoding found by the last load; saving writes the same one.
    TTextEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TTextEncoding AEncoding) { FEncoding = AEncoding; }
    void LoadFromStream(QIODevice& AStream);
    void SaveToStream(QIODevice& AStream) const;
    // Raises an Exception naming the file when it cannot be read or written.
    void LoadFromFile(const QString& AFileName);
    void SaveToFile(const QString& AFileName) const;

    // Changes between BeginUpdate and the matching EndUpdate notify once.
    void BeginUpdate();
    void EndUpdate();

protected:
    // Called after every change of the rows (once per update bracket).
    virtual void Changed();
    // Replaces all rows at once; objects are released.
    void ReplaceAll(const QStringList& ARows);
    // Row AIndex without a copy; index errors as GetStrings.
    const QString& RowRef(int AIndex) const;
    // Counts every change of the rows except appending at the end, at once
    // (also inside an update bracket): what was derived from the first rows
    // holds while it stays the same.
    quint64 Edits() const { return FEdits; }

private:
    void CheckIndex(int AIndex) const;
    void ReleaseObject(int AIndex);
    void NotifyChanged(bool AAppended = false);
    QString JoinDelimited(QChar ADelimiter, QChar AQuote, bool AStrict) const;
    void SplitDelimited(const QString& AText, QChar ADelimiter, QChar AQuote, bool AStrict);

    QStringList FStrings;
    QList<QObject*> FObjects;
    QChar FDelimiter = QLatin1Char(',');
    QChar FQuoteChar = QLatin1Char('"');
    bool FStrictDelimiter = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    bool FOwnsObjects = false;
    TTextEncoding FEncoding = TTextEncoding::Ansi;
    int FUpdateCount = 0;
    bool FChangedInUpdate = false;
    quint64 FEdits = 0;
};

} // namespace zelvo
