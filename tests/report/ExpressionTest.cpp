/*
 * Checks how the text of a report object becomes printed text: date masks on their own first, then
 * bracketed expressions for page numbers, dates and data fields. The expression tests share a
 * context with a fixed time, page 2 of 3 and a data set standing on its second record, so the
 * expected texts are constant. Names that cannot be resolved must throw.
 */
#include "ReportError.h"
#include "ReportExpression.h"
#include "ReportTestSupport.h"

using namespace zelvo;

namespace {

struct FormatCase
{
    const char* mask;
    const char* expected;
};

TEST(DateTimeFormat, MasksAsTemplatesWriteThem)
{
    // One-digit parts make padded and plain masks differ: "dd" gives 05 and "d" gives 5. Month 3
    // and minute 8 show which meaning "mm" took: "dd.mm.yyyy hh:mm" gives 03 for the first and 08
    // for the second.
    const QDateTime value(QDate(2026, 3, 5), QTime(7, 8, 9, 45));
    const FormatCase cases[] = {
        {"dd.mm.yyyy", "05.03.2026"},
        {"d.m.yy", "5.3.26"},
        {"hh:nn:ss", "07:08:09"},
        {"hh:mm", "07:08"}, // "m" right after an hour means minutes
        {"dd.mm.yyyy hh:mm", "05.03.2026 07:08"},
        {"ddd, d. mmmm yyyy", "Do., 5. März 2026"},
        {"'Tag' d \"von\" m", "Tag 5 von 3"},
        {"zzz", "045"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(QString::fromUtf8(c.mask), value), QString::fromUtf8(c.expected)) << c.mask;
}

class Expressions : public ::testing::Test
{
protected:
    Expressions() : data(3)
    {
        // Records count from 0, so this is the second one, with the ticket code TC0002.
        data.setCurrentRecord(1);
        context.now = QDateTime(QDate(2026, 12, 14), QTime(13, 5));
        context.page = 2;
        context.totalPages = 3;
        // Compares without regard to case, which lets [ ticketdaten."dauer" ] find its data. A
        // null pointer means an unknown data set and ends in the error tested last.
        context.findDataSet = [this](const QString& AName) {
            return AName.compare(data.name(), Qt::CaseInsensitive) == 0 ? &data : nullptr;
        };
    }

    test::TicketData data;
    ExpressionContext context;
};

TEST_F(Expressions, ExpandsEveryKindInsideText)
{
    // Names are accepted in either case, with blanks inside the brackets and with or without
    // quotes around the field. A bracket that is never closed is plain text, not an error.
    const std::pair<const char*, const char*> cases[] = {
        {"Seite [PAGE] von [TOTALPAGES#]", "Seite 2 von 3"},
        {"[page#]/[TotalPages]", "2/3"},
        {"Code: [TicketDaten.\"Ticketcode\"]!", "Code: TC0002!"},
        {"[ ticketdaten.\"dauer\" ]", "60 minuten"},
        {"[TicketDaten.Betrag]", "2,50 €"},
        {"no expression", "no expression"},
        {"open [bracket", "open [bracket"},
        {"[PAGE][PAGE]", "22"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(expandMemoText(QString::fromUtf8(text), {}, context), QString::fromUtf8(expected)) << text;
}

TEST_F(Expressions, DateTakesTheDisplayFormat)
{
    EXPECT_EQ(expandMemoText(QStringLiteral("[Date]"), QStringLiteral("dd.mm.yyyy"), context), u"14.12.2026");
    EXPECT_EQ(expandMemoText(QStringLiteral("am [Date]"), QStringLiteral("d. mmmm"), context),
              u"am 14. Dezember");
    // Without a format the locale's short date.
    EXPECT_EQ(expandMemoText(QStringLiteral("[Date]"), {}, context), u"14.12.26");
    EXPECT_EQ(expandMemoText(QStringLiteral("[Time]"), QStringLiteral("hh:nn"), context), u"13:05");
}

TEST_F(Expressions, UnknownNamesAreErrorsNotEmptyText)
{
    // An unknown word, an unknown data set, a known data set with a misspelt field, and empty
    // brackets.
    const char* cases[] = {"[Foo]", "[Tickets.\"Ticketcode\"]", "[TicketDaten.\"Ticketcod\"]", "[]"};
    for (const char* text : cases)
        EXPECT_THROW(expandMemoText(QString::fromUtf8(text), {}, context), EReportError) << text;
}

} // namespace
