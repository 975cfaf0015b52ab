/*
 * Text helpers for trimming, comparing, filtering and splitting, which the settings and log code
 * build on. Two families split text. The ExtractWord functions treat each character of WordDelims
 * as a delimiter and see no piece after a final one, while StrToStrings and its callers split at a
 * whole separator string and can keep that last empty piece. Positions count from 1 in both. The
 * functions keep no state between calls.
 */
#include "Exceptions.h"
#include "OrvelUtils.h"

namespace zelvo {

namespace {

// Covers the space and the control characters below it, such as tab and line breaks, but not the
// no-break space.
bool IsTrimmed(QChar c)
{
    return c.unicode() <= 32;
}

QString RemoveChars(const QString& S, QStringView AChars)
{
    QString r;
    r.reserve(S.size());
    for (QChar c : S) {
        if (!AChars.contains(c))
            r.append(c);
    }
    return r;
}

// The pieces of S split at any delimiter character: no piece follows a final
// delimiter, the empty text has none.
QStringList Pieces(const QString& S, const QString& WordDelims)
{
    QStringList r;
    qsizetype start = 0;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (WordDelims.contains(S[i])) {
            r.append(S.mid(start, i - start));
            start = i + 1;
        }
    }
    if (start < S.size())
        r.append(S.mid(start));
    return r;
}

// The most empty pieces ExtractWordLeft puts in for missing ones.
constexpr unsigned MaxWordPadding = 65536;

void CheckWordNumber(unsigned N)
{
    if (N == 0)
        throw Exception(QStringLiteral("ExtractWord invalid N"));
}

// Rebuilt text is joined with this one character, whichever delimiter stood there before; "|"
// serves when none is given.
QChar FirstDelim(const QString& WordDelims)
{
    return WordDelims.isEmpty() ? QChar(u'|') : WordDelims[0];
}

} // namespace

QString TrimText(const QString& S)
{
    qsizetype b = 0;
    qsizetype e = S.size();
    while (b < e && IsTrimmed(S[b]))
        ++b;
    while (e > b && IsTrimmed(S[e - 1]))
        --e;
    return (b == 0 && e == S.size()) ? S : S.mid(b, e - b);
}

// Quotes, cell delimiters and line breaks do not count as content, so "''", "||" and "'NULL'" are
// all empty.
bool Empty(const QString& AString)
{
    const QString s = TrimText(RemoveChars(AString, u"\r\n\"|'"));
    return s.isEmpty() || s.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0;
}

// Zeros, the euro sign, commas and dots are ignored as well: "0,00" is empty, while "10" leaves
// "1" and is not.
bool Empty0(const QString& AString)
{
    return Empty(RemoveChars(AString, u"0\u20ac,."));
}

bool IsNumeric(const QString& S)
{
    if (S.isEmpty())
        return false;
    for (QChar c : S) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Needs at least one digit after signs and separators are removed: "-0,00" is zero, but the empty
// text is not, although Empty0 accepts it.
bool Is0(const QString& AValue)
{
    const QString s = RemoveChars(AValue, u"., #+-");
    if (!IsNumeric(s))
        return false;
    for (QChar c : s) {
        if (c != u'0')
            return false;
    }
    return true;
}

// Only the first word decides: "OK: saved" passes, "okay" does not. A leading space makes the
// first word empty, so " ok" fails too.
bool IsResultOk(const QString& S)
{
    return SameText(ExtractWord(1, S, QStringLiteral(":,;.|/ -")), QStringLiteral("ok"));
}

bool IsResultError(const QString& S)
{
    const QString w = ExtractWord(1, S, QStringLiteral(":,;.|/ -"));
    return SameText(w, QStringLiteral("error")) || SameText(w, QStringLiteral("fehler"));
}

bool SameText(const QString& S1, const QString& S2)
{
    return TrimText(S1).compare(TrimText(S2), Qt::CaseInsensitive) == 0;
}

// True when either text begins with the other, so the order of the arguments does not matter. A
// blank text matches nothing, although it is formally a prefix of everything.
bool LikeLeftText(const QString& S1, const QString& S2)
{
    const QString a = TrimText(S1);
    const QString b = TrimText(S2);
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a.size() <= b.size() ? b.startsWith(a, Qt::CaseInsensitive) : a.startsWith(b, Qt::CaseInsensitive);
}

bool StrContains(const QString& ASubString, const QString& AString)
{
    return !ASubString.isEmpty() && AString.toUpper().contains(ASubString.toUpper());
}

bool CharExists(const QString& S, QChar C)
{
    return S.contains(C);
}

QString LeftStr(const QString& AString, int Len)
{
    // The guard is needed because QString::left returns the whole string for a negative length.
    return Len <= 0 ? QString() : AString.left(Len);
}

QString RightStr(const QString& AString, int Len)
{
    return Len <= 0 ? QString() : AString.right(Len);
}

// Pos counts from 1, and smaller values mean the start without shortening Len: for "abcdef", Pos 2
// and Len 3 give "bcd", Pos 0 and Len 3 give "abc".
QString MidStr(const QString& AString, int Pos, int Len)
{
    if (Len <= 0)
        return QString();
    const qsizetype start = Pos < 1 ? 0 : Pos - 1;
    if (start >= AString.size())
        return QString();
    return AString.mid(start, Len);
}

QString StrReplace(const QString& AString, const QString& AFrom, const QString& ATo)
{
    // QString::replace with an empty search text would insert ATo around every character.
    if (AFrom.isEmpty())
        return AString;
    QString r = AString;
    return r.replace(AFrom, ATo, Qt::CaseInsensitive);
}

// Removes the listed characters in both upper and lower case, unlike RemoveChars, which matches
// case exactly.
QString Filter(const QString& S, const QString& Filters)
{
    if (Filters.isEmpty())
        return S;
    QString r;
    r.reserve(S.size());
    for (QChar c : S) {
        if (!Filters.contains(c, Qt::CaseInsensitive))
            r.append(c);
    }
    return r;
}

QString QStr(const QString& AString)
{
    QString r = AString;
    r.replace(u'\'', QLatin1String("''"));
    return u'\'' + r + u'\'';
}

// Counts delimiters, not pieces: "a|b|c" and "a|b|" both give 2.
int WordCount(const QString& S, const QString& WordDelims)
{
    int n = 0;
    for (QChar c : S) {
        if (WordDelims.contains(c))
            ++n;
    }
    return n;
}

QString ExtractWord(unsigned N, const QString& S, const QString& WordDelims)
{
    CheckWordNumber(N);
    // Called for every cell read of a string table: scan without building pieces.
    unsigned k = 1;
    // k is the number of the piece that begins at start. Word 2 of "a|b" is found after the loop,
    // with k at 2 and start at 2.
    qsizetype start = 0;
    const qsizetype len = S.size();
    if (WordDelims.size() == 1) {
        const QChar d = WordDelims[0];
        for (qsizetype i = 0; i < len; ++i) {
            if (S[i] == d) {
                if (k == N)
                    return S.mid(start, i - start);
                ++k;
                start = i + 1;
            }
        }
    } else {
        for (qsizetype i = 0; i < len; ++i) {
            if (WordDelims.contains(S[i])) {
                if (k == N)
                    return S.mid(start, i - start);
                ++k;
                start = i + 1;
            }
        }
    }
    // A text that ends in a delimiter has start equal to len, so the word after it is empty, as in
    // Pieces.
    return (k == N && start < len) ? S.mid(start) : QString();
}

// Returns everything before word N with its delimiter. ExtractWordLeft, a new cell and
// ExtractWordRight joined together replace one cell: for "a|b|c" and N 2 they give "a|", the cell
// and "|c".
QString ExtractWordLeft(unsigned N, const QString& S, const QString& WordDelims)
{
    CheckWordNumber(N);
    const QStringList pieces = Pieces(S, WordDelims);
    // A text with fewer pieces gets empty ones, so a cell beyond the row's end
    // can still be written in its place; but a wrapped negative column would
    // ask for billions of them.
    if (N - 1 > static_cast<unsigned>(pieces.size()) + MaxWordPadding)
        throw Exception(QStringLiteral("ExtractWord invalid N"));
    const QChar d = FirstDelim(WordDelims);
    QString r;
    // For "a|b" and N 5 this gives "a|b|||", so the fifth cell can follow directly.
    for (unsigned i = 1; i < N; ++i) {
        if (i <= static_cast<unsigned>(pieces.size()))
            r += pieces[i - 1];
        r += d;
    }
    return r;
}

QString ExtractWordRight(unsigned N, const QString& S, const QString& WordDelims)
{
    CheckWordNumber(N);
    const QStringList pieces = Pieces(S, WordDelims);
    if (N > static_cast<unsigned>(pieces.size()))
        return QString();
    const QChar d = FirstDelim(WordDelims);
    QString r;
    for (qsizetype i = N; i < pieces.size(); ++i) {
        r += d;
        r += pieces[i];
    }
    // Pieces drops the empty end, so a final delimiter is put back here: "a|b|" with N 1 gives
    // "|b|".
    if (!S.isEmpty() && S.back() == d)
        r += d;
    return r;
}

// Replaces the list's contents. With AllowEmptyString, "a," gives "a" and "", and the empty text
// gives one empty piece; without it, both empty pieces are left out. An empty Sep leaves the text
// in one piece.
QStringList& StrToStrings(const QString& S, const QString& Sep, QStringList& AList, bool AllowEmptyString)
{
    AList.clear();
    qsizetype start = 0;
    if (!Sep.isEmpty()) {
        for (qsizetype p = S.indexOf(Sep, start); p >= 0; p = S.indexOf(Sep, start)) {
            if (AllowEmptyString || p > start)
                AList.append(S.mid(start, p - start));
            start = p + Sep.size();
        }
    }
    if (AllowEmptyString || start < S.size())
        AList.append(S.mid(start));
    return AList;
}

QStringList StrToStrings(const QString& S, const QString& Sep, bool AllowEmptyString)
{
    QStringList r;
    StrToStrings(S, Sep, r, AllowEmptyString);
    return r;
}

// An index outside the pieces gives an empty text, while ExtractWord throws for 0.
QString ExtractString(int AIndex, const QString& AString, const QString& ASeparator)
{
    const QStringList pieces = StrToStrings(AString, ASeparator, true);
    return (AIndex < 1 || AIndex > pieces.size()) ? QString() : pieces[AIndex - 1];
}

int StringCount(const QString& AString, const QString& ASeparator)
{
    return static_cast<int>(StrToStrings(AString, ASeparator, true).size());
}

QString GetTempName(const QString& AName)
{
    return QStringLiteral("Z_") + AName;
}

} // namespace zelvo
