/*
 * Covers the text helpers: cutting text into pieces, testing for empty, zero or result texts,
 * comparing, replacing and converting to Windows-1252. Two families of splitters with different
 * rules are tested side by side. ExtractWord and its Left and Right forms take a set of single
 * delimiter characters, whereas StrToStrings and ExtractString take one separator text. Most tests
 * are tables, and the edge cases in them are the contract that callers depend on.
 */
#include "Exceptions.h"
#include "OrvelUtils.h"

#include <gtest/gtest.h>

using namespace zelvo;

namespace {

// One row for two tables. Expected is the single piece in the first and the whole rebuilt text in
// the second.
struct WordCase
{
    // Pieces count from 1. The type is unsigned, so a negative number arrives as a huge one.
    unsigned N;
    const char* S;
    const char* Delims;
    const char* Expected;
};

TEST(UtilsExtractWord, PiecesBetweenDelimiters)
{
    // Each character of Delims separates on its own: "a,b;c" with ",;" has three pieces. Adjacent
    // delimiters are not merged, so the second piece of "a;;b" is empty and "b" is the third.
    const WordCase cases[] = {
        {1, "a|b|c", "|", "a"},  {3, "a|b|c", "|", "c"},
        {4, "a|b|c", "|", ""},   {2, "a;;b", ";", ""}, // empty piece between two delimiters
        {3, "a;;b", ";", "b"},   {3, "a;b;", ";", ""}, // no piece after a final delimiter
        {1, "", "|", ""},        {1, ";x", ";", ""},   // empty piece before a leading delimiter
        {2, ";x", ";", "x"},     {2, "a,b;c", ",;", "b"},
        {3, "a,b;c", ",;", "c"}, {1, "ok: 3", ":,;.|/ -", "ok"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractWord(c.N, QString::fromUtf8(c.S), QString::fromUtf8(c.Delims)),
                  QString::fromUtf8(c.Expected))
            << c.N << " of '" << c.S << "'";
}

TEST(UtilsExtractWord, WordNumberZeroFailsInAllThree)
{
    const QString s = QStringLiteral("a|b");
    // The lambdas have different types; wrapping them in std::function lets them share one list.
    for (const auto& call : {std::function<void()>([&] { ExtractWord(0, s); }),
                             std::function<void()>([&] { ExtractWordLeft(0, s, QStringLiteral("|")); }),
                             std::function<void()>([&] { ExtractWordRight(0, s, QStringLiteral("|")); })}) {
        try {
            call();
            ADD_FAILURE() << "no error for word 0";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("ExtractWord invalid N"));
        }
    }
    // A negative number passed in wraps to a huge word number: beyond the last piece.
    EXPECT_EQ(ExtractWord(static_cast<unsigned>(-1), s), QString());
}

// Left part + new cell + right part replaces exactly one piece and keeps every
// delimiter; the string table writes cells this way.
TEST(UtilsExtractWord, LeftAndRightReplaceOnePiece)
{
    // The left part ends with its delimiter and the right part starts with one, so neither is lost
    // around the new cell. Where the text has too few pieces, the left part adds delimiters: piece
    // 3 of "a" gives "a||" and then X.
    const WordCase cases[] = {
        {2, "a|b|", "|", "a|X|"},   {3, "||", "|", "||X"},     {1, "a|b|c", "|", "X|b|c"},
        {3, "a|b|c", "|", "a|b|X"}, {2, "a||c", "|", "a|X|c"}, {3, "a|b|c|", "|", "a|b|X|"},
        {1, "", "|", "X"},          {3, "a", "|", "a||X"},     {2, "|", "|", "|X"},
    };
    for (const auto& c : cases) {
        const QString s = QString::fromUtf8(c.S);
        const QString d = QString::fromUtf8(c.Delims);
        EXPECT_EQ(ExtractWordLeft(c.N, s, d) + u'X' + ExtractWordRight(c.N, s, d),
                  QString::fromUtf8(c.Expected))
            << c.N << " of '" << c.S << "'";
    }
}

TEST(UtilsExtractWord, PutsBackEveryPieceUnchanged)
{
    const QString d = QStringLiteral("|");
    for (const char* raw : {"a|b|c", "a||c", "|a|", "a|b|", "||", "|", "x", " a | b "}) {
        const QString s = QString::fromUtf8(raw);
        // WordCount returns the number of delimiters, one less than the pieces. A final delimiter
        // opens no further piece, so "a|b|c" gives 2 + 1 = 3 and "a|b|" gives 2 + 0 = 2.
        const unsigned pieces = static_cast<unsigned>(WordCount(s, d) + (s.endsWith(u'|') ? 0 : 1));
        for (unsigned n = 1; n <= pieces; ++n)
            EXPECT_EQ(ExtractWordLeft(n, s, d) + ExtractWord(n, s, d) + ExtractWordRight(n, s, d), s)
                << n << " of '" << raw << "'";
    }
}

// A negative column wraps to a huge word number: the left part would be billions of
// delimiters. Padding stops at 65536 empty pieces.
TEST(UtilsExtractWord, LeftPartRefusesAWordNumberFarBeyondTheText)
{
    const QString d = QStringLiteral("|");
    // Word 3 follows directly on the two pieces of "a|b" and needs no padding. Word 65536 + 3
    // needs exactly 65536 empty pieces, the largest number allowed; one word more is refused
    // below.
    EXPECT_EQ(ExtractWordLeft(65536 + 3, QStringLiteral("a|b"), d),
              QStringLiteral("a|b|") + QString(65536, u'|'));
    for (const unsigned n : {65536u + 4, static_cast<unsigned>(-1)}) {
        try {
            ExtractWordLeft(n, QStringLiteral("a|b"), d);
            ADD_FAILURE() << "no error for word " << n;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("ExtractWord invalid N"));
        }
    }
}

TEST(UtilsExtractWord, RightPartIsEmptyBeyondLastPiece)
{
    EXPECT_EQ(ExtractWordRight(3, QStringLiteral("a|b"), QStringLiteral("|")), QString());
    EXPECT_EQ(ExtractWordRight(1, QStringLiteral("a|b|c"), QStringLiteral("|")), QStringLiteral("|b|c"));
    EXPECT_EQ(ExtractWordLeft(3, QStringLiteral("a|b|c"), QStringLiteral("|")), QStringLiteral("a|b|"));
}

TEST(UtilsWordCount, CountsDelimitersNotWords)
{
    EXPECT_EQ(WordCount(QStringLiteral("a|b|c")), 2);
    EXPECT_EQ(WordCount(QString()), 0);
    EXPECT_EQ(WordCount(QStringLiteral("a;b,c"), QStringLiteral(",;")), 2);
}

TEST(UtilsStrToStrings, SplitsAtSeparatorText)
{
    // With true, empty parts are kept, including the one after a final separator, where
    // ExtractWord sees no piece. With false, they are all dropped.
    EXPECT_EQ(StrToStrings(QStringLiteral("a,,b,"), QStringLiteral(","), true),
              (QStringList{"a", "", "b", ""}));
    EXPECT_EQ(StrToStrings(QStringLiteral("a,,b,"), QStringLiteral(","), false), (QStringList{"a", "b"}));
    EXPECT_EQ(StrToStrings(QStringLiteral("a::b:c"), QStringLiteral("::"), true), (QStringList{"a", "b:c"}));
    // The separator matches case-sensitively.
    EXPECT_EQ(StrToStrings(QStringLiteral("aXbxc"), QStringLiteral("x"), true), (QStringList{"aXb", "c"}));
    // An empty separator never matches.
    EXPECT_EQ(StrToStrings(QStringLiteral("a,b"), QString(), true), (QStringList{"a,b"}));
    // Empty text is one empty part when empties are kept and no part at all otherwise.
    EXPECT_EQ(StrToStrings(QString(), QStringLiteral(","), true), (QStringList{""}));
    EXPECT_EQ(StrToStrings(QString(), QStringLiteral(","), false), QStringList());
}

TEST(UtilsStrToStrings, ClearsTheGivenList)
{
    QStringList list{"old1", "old2"};
    // The result refers to the caller's own list, whose old entries are gone.
    QStringList& r = StrToStrings(QStringLiteral("x;y"), QStringLiteral(";"), list, true);
    EXPECT_EQ(&r, &list);
    EXPECT_EQ(list, (QStringList{"x", "y"}));
}

TEST(UtilsStrToStrings, ExtractStringAndStringCount)
{
    const QString s = QStringLiteral("a,,b,");
    const QString sep = QStringLiteral(",");
    EXPECT_EQ(ExtractString(1, s, sep), QStringLiteral("a"));
    EXPECT_EQ(ExtractString(3, s, sep), QStringLiteral("b"));
    EXPECT_EQ(ExtractString(4, s, sep), QString());
    // A number beyond the last part, or 0, gives empty text; unlike ExtractWord, no exception is
    // thrown. Part 4 above is empty as well, so the result alone does not tell whether a part
    // exists.
    EXPECT_EQ(ExtractString(5, s, sep), QString());
    EXPECT_EQ(ExtractString(0, s, sep), QString());
    // Counts parts rather than separators, so the result is one higher than WordCount would give
    // here.
    EXPECT_EQ(StringCount(s, sep), 4);
    EXPECT_EQ(StringCount(QString(), sep), 1);
}

struct TestCase
{
    const char* Text;
    bool Expected;
};

void CheckTable(const char* AName, bool (*AFunc)(const QString&), std::initializer_list<TestCase> ACases)
{
    // The text and function name go into the message, since a failure would otherwise not show
    // which row was wrong.
    for (const auto& c : ACases)
        EXPECT_EQ(AFunc(QString::fromUtf8(c.Text)), c.Expected) << AName << "('" << c.Text << "')";
}

TEST(UtilsText, Empty)
{
    // Blanks, control characters, quotes and bars do not count as content, and neither does the
    // word "null". Bars are ignored even inside the word, so "nu|ll" is empty too. A zero and a
    // no-break space do count.
    CheckTable("Empty", Empty,
               {{"", true},
                {"   ", true},
                {"null", true},
                {" NULL ", true},
                {"''", true},
                {"\"\"", true},
                {"|||", true},
                {"'null'", true},
                {"nu|ll", true},
                {"\r\n\t", true},
                {"0", false},
                {"a|b", false},
                {"nullx", false},
                {"\u00a0", false}});
}

TEST(UtilsText, Empty0)
{
    // Zeros, both separators and the euro sign all count as nothing, but a minus sign does not.
    CheckTable("Empty0", Empty0,
               {{"0", true},
                {"0,00", true},
                {"0.000,00 \u20ac", true},
                {"\u20ac", true},
                {"", true},
                {"10", false},
                {"-0", false},
                {"0,01", false}});
}

TEST(UtilsText, Is0)
{
    // Stricter than Empty0: at least one zero must be present, so "" and "-" fail. The signs are
    // reversed as well: "-0.0" passes here, while a euro sign is refused.
    CheckTable("Is0", Is0,
               {{"0", true},
                {"0,00", true},
                {"-0.0", true},
                {"+0", true},
                {"# 0", true},
                {"000", true},
                {"", false},
                {"0x", false},
                {"\u20ac0", false},
                {"0,01", false},
                {"-", false}});
}

TEST(UtilsText, IsNumeric)
{
    // Only the ASCII digits count, without sign, blank or separator. U+0661 is a digit in Unicode,
    // and QChar::isDigit would accept it.
    CheckTable(
        "IsNumeric", IsNumeric,
        {{"0123", true}, {"", false}, {"-1", false}, {"1 ", false}, {"1,5", false}, {"\u0661", false}});
}

TEST(UtilsText, ResultTexts)
{
    // "ok" must be the complete first word, in any case: "okay" fails because no delimiter
    // follows, and " ok" because nothing is trimmed.
    CheckTable("IsResultOk", IsResultOk,
               {{"ok", true},
                {"OK: 3 tickets", true},
                {"ok|123", true},
                {"Ok-1", true},
                {" ok", false},
                {"okay", false},
                {"", false},
                {"error", false}});
    // The same rule with two accepted words, "error" and "fehler".
    CheckTable("IsResultError", IsResultError,
               {{"Error: timeout", true},
                {"Fehler-17", true},
                {"ERROR", true},
                {"fehler.x", true},
                {"errors", false},
                {"ok", false},
                {"", false},
                {" error", false}});
}

TEST(UtilsText, TrimRemovesControlCharactersOnly)
{
    // Codes up to 32 are removed at both ends, while blanks inside stay. QString::trimmed would
    // also take the no-break space.
    EXPECT_EQ(TrimText(QStringLiteral("\t\x01 a b \r\n")), QStringLiteral("a b"));
    // A no-break space has a code above 32 and stays.
    EXPECT_EQ(TrimText(QStringLiteral("\u00a0a")), QStringLiteral("\u00a0a"));
}

TEST(UtilsText, Comparisons)
{
    // Outer blanks and case are ignored, also for letters beyond ASCII.
    EXPECT_TRUE(SameText(QStringLiteral(" Proxy.Host "), QStringLiteral("proxy.host")));
    EXPECT_TRUE(SameText(QStringLiteral("\u00c4RGER"), QStringLiteral("\u00e4rger")));
    EXPECT_FALSE(SameText(QStringLiteral("a"), QStringLiteral("b")));

    // The order of the arguments does not matter: it is enough that one text begins with the
    // other. Blank text matches nothing, although it would formally be a prefix of any text.
    EXPECT_TRUE(LikeLeftText(QStringLiteral("Prefix"), QStringLiteral("pre")));
    EXPECT_TRUE(LikeLeftText(QStringLiteral(" pre"), QStringLiteral("PREFIX ")));
    EXPECT_FALSE(LikeLeftText(QString(), QStringLiteral("x")));
    EXPECT_FALSE(LikeLeftText(QStringLiteral("x"), QStringLiteral("  ")));
    EXPECT_FALSE(LikeLeftText(QStringLiteral("prefix"), QStringLiteral("fix")));

    // The text to look for comes first and case is ignored. CharExists below takes the searched
    // text first and does respect case.
    EXPECT_TRUE(StrContains(QStringLiteral("LOC"), QStringLiteral("localhost")));
    EXPECT_FALSE(StrContains(QString(), QStringLiteral("abc")));
    EXPECT_TRUE(CharExists(QStringLiteral("abc"), u'b'));
    EXPECT_FALSE(CharExists(QStringLiteral("abc"), u'B'));
}

TEST(UtilsText, CuttingAndReplacing)
{
    const QString s = QStringLiteral("abcdef");
    EXPECT_EQ(LeftStr(s, 2), QStringLiteral("ab"));
    EXPECT_EQ(LeftStr(s, 10), s);
    EXPECT_EQ(LeftStr(s, -1), QString());
    EXPECT_EQ(RightStr(s, 2), QStringLiteral("ef"));
    EXPECT_EQ(RightStr(s, 0), QString());
    // Positions count from 1, so 2 starts at 'b'. Position 0 is treated as 1, and a start or
    // length beyond the end is cut off without an error.
    EXPECT_EQ(MidStr(s, 2, 3), QStringLiteral("bcd"));
    EXPECT_EQ(MidStr(s, 0, 2), QStringLiteral("ab"));
    EXPECT_EQ(MidStr(s, 7, 2), QString());
    EXPECT_EQ(MidStr(s, 5, 10), QStringLiteral("ef"));

    // The search ignores case, so both 'B' and 'b' are replaced. An empty search text changes
    // nothing.
    EXPECT_EQ(StrReplace(QStringLiteral("a-B-b"), QStringLiteral("b"), QStringLiteral("x")),
              QStringLiteral("a-x-x"));
    EXPECT_EQ(StrReplace(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));

    // Removes the listed characters, in either case, and keeps the rest.
    EXPECT_EQ(Filter(QStringLiteral("A1b2-C3"), QStringLiteral("abc-")), QStringLiteral("123"));
    EXPECT_EQ(Filter(QStringLiteral("abc"), QString()), QStringLiteral("abc"));

    // Wraps the text in single quotes and doubles those inside; empty text still gets its pair.
    EXPECT_EQ(QStr(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(QStr(QString()), QStringLiteral("''"));
    EXPECT_EQ(GetTempName(QStringLiteral("SaveData")), QStringLiteral("Z_SaveData"));
}

TEST(UtilsAnsiText, Windows1252BothWays)
{
    // The literal is split because 'a' is a hexadecimal digit and would otherwise become part of
    // the escape \x84.
    EXPECT_EQ(AnsiEncode(QStringLiteral("\u20ac\u00e9\u201ea")), QByteArray("\x80\xe9\x84"
                                                                            "a"));
    EXPECT_EQ(AnsiDecode(QByteArray("\x80\x9f\xff")), QStringLiteral("\u20ac\u0178\u00ff"));
    // Outside the code page: one '?' per character, so positions stay aligned.
    EXPECT_EQ(AnsiEncode(QStringLiteral("a\u03a9b")), QByteArray("a?b"));
    QByteArray all(256, '\0');
    // All 256 values have to survive both ways, including bytes such as 0x81 to which Windows-1252
    // assigns no character.
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    EXPECT_EQ(AnsiEncode(AnsiDecode(all)), all);
}

} // namespace
