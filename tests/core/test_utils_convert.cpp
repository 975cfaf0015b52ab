/*
 * Pins how booleans, numbers, dates, times and file sizes turn into text and back, mostly against
 * literal expected values. Numbers use a decimal comma and dates put the day first, and several
 * values are printed and read again so that both directions stay in step. Malformed text has to
 * end in an exception, while empty text usually counts as "no value"; StrToTimeMS is stricter and
 * refuses it. File sizes differ from the other numbers in following the system's decimal
 * separator.
 */
#include "Exceptions.h"
#include "OrvelUtils.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace zelvo;

namespace {

TEST(UtilsConvert, StrToBoolean)
{
    EXPECT_TRUE(StrToBoolean(QStringLiteral("1")));
    EXPECT_TRUE(StrToBoolean(QStringLiteral("-1")));
    EXPECT_FALSE(StrToBoolean(QStringLiteral("0")));
    EXPECT_FALSE(StrToBoolean(QString()));
    // The message is compared as well, so a plain EXPECT_THROW is not enough. It must repeat the
    // rejected text unchanged: " 1" keeps its blank, which also shows that the input is not
    // trimmed before the check.
    for (const char* bad : {"true", " 1", "2", "yes"}) {
        try {
            StrToBoolean(QString::fromUtf8(bad));
            ADD_FAILURE() << "no error for '" << bad << "'";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("StrToBoolean:Invalid string:") + QString::fromUtf8(bad));
        }
    }
    EXPECT_EQ(BooleanToStr(true), QStringLiteral("1"));
    EXPECT_EQ(UBoolToStr(false), QStringLiteral("0"));
}

TEST(UtilsConvert, MyFloatToStrUsesGeneralFormatWithDecimalComma)
{
    // The limit is 15 significant digits: 1/3 prints fifteen threes, and 123456789012345 still
    // fits in plain form. 1e15 would need a sixteenth digit and switches to an exponent, written
    // without a plus sign. At the small end 0,00001 stays plain and the next power of ten becomes
    // 1E-6.
    const struct
    {
        double Value;
        const char* Expected;
    } cases[] = {
        {12.5, "12,5"},
        {0, "0"},
        {-2.25, "-2,25"},
        {1234567.0, "1234567"}, // no thousands separator
        {0.1, "0,1"},
        {1.0 / 3.0, "0,333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {0.00001, "0,00001"},
        {0.000001, "1E-6"},
        {2.675, "2,675"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MyFloatToStr(c.Value), QString::fromUtf8(c.Expected)) << c.Value;
}

TEST(UtilsConvert, MyStrToFloatReadsDecimalCommaOnly)
{
    EXPECT_DOUBLE_EQ(MyStrToFloat(QStringLiteral("1,5")), 1.5);
    EXPECT_DOUBLE_EQ(MyStrToFloat(QStringLiteral(" -2,25 ")), -2.25);
    EXPECT_DOUBLE_EQ(MyStrToFloat(QStringLiteral("3")), 3.0);
    EXPECT_DOUBLE_EQ(MyStrToFloat(QStringLiteral("1,5E3")), 1500.0);
    EXPECT_DOUBLE_EQ(MyStrToFloat(QStringLiteral("null")), 0.0);
    EXPECT_DOUBLE_EQ(MyStrToFloat(QString()), 0.0);
    // A point is refused both as decimal sign and as thousands separator, so "1.5" can never be
    // read silently as 15.
    for (const char* bad : {"1.5", "1.000,5", "abc", "1,5x", "--1"})
        EXPECT_THROW(MyStrToFloat(QString::fromUtf8(bad)), EConvertError) << bad;
    // Printing and reading agree.
    for (double v : {0.1, 12.5, -7.125, 1e-7, 98765.4321})
        EXPECT_DOUBLE_EQ(MyStrToFloat(MyFloatToStr(v)), v);
}

TEST(UtilsConvert, FloatRoundTakesHalvesToEven)
{
    // 2.5 lies exactly between 2 and 3 and goes to the even 2, while 3.5 goes to 4. The fractions
    // used here are exact in binary, so they are true halves: 0.125 at two digits lies between
    // 0.12 and 0.13 and takes the even last digit.
    EXPECT_EQ(FloatRound(2.5, 0), 2.0);
    EXPECT_EQ(FloatRound(3.5, 0), 4.0);
    EXPECT_EQ(FloatRound(-2.5, 0), -2.0);
    EXPECT_EQ(FloatRound(0.125, 2), 0.12);
    EXPECT_EQ(FloatRound(0.25, 1), 0.2);
    EXPECT_EQ(FloatRound(0.75, 1), 0.8);
    // A negative digit count rounds to the left of the decimal point: 1250 lies between 12 and 13
    // hundreds, and 12 is even.
    EXPECT_EQ(FloatRound(1250.0, -2), 1200.0);
    EXPECT_THROW(FloatRound(1.0, 21), Exception);
    EXPECT_THROW(FloatRound(1.0, -21), Exception);

    // The text form has no padding zeros, so 1.5 at three digits stays "1,5". It also drops the
    // sign of a negative value that rounds to zero.
    EXPECT_EQ(FloatRoundToString(2.5, 0), QStringLiteral("2"));
    EXPECT_EQ(FloatRoundToString(-0.4, 0), QStringLiteral("0"));
    EXPECT_EQ(FloatRoundToString(0.0424, 3), QStringLiteral("0,042"));
    EXPECT_EQ(FloatRoundToString(1.5, 3), QStringLiteral("1,5"));
}

TEST(UtilsConvert, MyDateTimeToStr)
{
    EXPECT_EQ(MyDateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("05.03.2024 14:07:09"));
    EXPECT_EQ(MyDateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("05.03.2024"));
    // Only exactly midnight drops the time.
    EXPECT_EQ(MyDateTimeToStr(QDateTime(QDate(2024, 3, 5), QTime(0, 0, 0, 1))),
              QStringLiteral("05.03.2024 00:00:00"));
    EXPECT_EQ(MyDateTimeToStr(QDateTime(QDate(987, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("31.12.0987 23:59:59"));
    // An invalid date-time prints as empty text, the counterpart of reading empty text below.
    EXPECT_EQ(MyDateTimeToStr(QDateTime()), QString());
}

TEST(UtilsConvert, MyStrToDateTime)
{
    EXPECT_EQ(MyStrToDateTime(QStringLiteral("05.03.2024 14:07:09")),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(MyStrToDateTime(QStringLiteral("5.3.2024")), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(MyStrToDateTime(QStringLiteral("05.03.2024 14:07")),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    // "0" and empty text mean "no date" and give an invalid value instead of an exception, so a
    // caller has to test isValid().
    EXPECT_FALSE(MyStrToDateTime(QStringLiteral("0")).isValid());
    EXPECT_FALSE(MyStrToDateTime(QString()).isValid());
    for (const char* bad : {"31.02.2024", "2024-03-05", "05/03/2024", "05.03.2024 25:00", "x"})
        EXPECT_THROW(MyStrToDateTime(QString::fromUtf8(bad)), EConvertError) << bad;

    // The round trip holds for whole seconds only, because the printed form carries no
    // milliseconds.
    const QDateTime dt(QDate(2031, 12, 1), QTime(8, 0, 1));
    EXPECT_EQ(MyStrToDateTime(MyDateTimeToStr(dt)), dt);

    EXPECT_EQ(MyStrToDate(QStringLiteral("01.02.2025")), QDate(2025, 2, 1));
    EXPECT_FALSE(MyStrToDate(QStringLiteral("00.00.0000")).isValid());
    // A time part is an error for the date-only reader; it is not cut off.
    EXPECT_THROW(MyStrToDate(QStringLiteral("01.02.2025 10:00")), EConvertError);
}

TEST(UtilsConvert, TwoDigitYearsLieInTheFiftyYearWindow)
{
    // The window is worked out from today's date so that the test does not age. In 2030 the pivot
    // is 1980: "80" must read as 1980 and "79" as 2079, the two ends of the hundred years.
    const int pivot = QDate::currentDate().year() - 50;
    const QString first = QStringLiteral("01.01.%1").arg(pivot % 100, 2, 10, QChar(u'0'));
    const QString last = QStringLiteral("01.01.%1").arg((pivot + 99) % 100, 2, 10, QChar(u'0'));
    EXPECT_EQ(MyStrToDate(first).year(), pivot);
    EXPECT_EQ(MyStrToDate(last).year(), pivot + 99);
}

TEST(UtilsConvert, StrToTimeMSNeedsAllFourParts)
{
    EXPECT_EQ(StrToTimeMS(QStringLiteral("12:30:45.123")), QTime(12, 30, 45, 123));
    EXPECT_EQ(StrToTimeMS(QStringLiteral("00:00:00.000")), QTime(0, 0));
    // Points may stand for colons and leading zeros may be left out. The last part is a count of
    // milliseconds, not a decimal fraction: "4" is 4 ms, not 400.
    EXPECT_EQ(StrToTimeMS(QStringLiteral("1.2.3.4")), QTime(1, 2, 3, 4));
    for (const char* bad :
         {"12:30:45", "24:00:00.000", "12:60:00.000", "12:00:60.000", "12:00:00.1000", "a:1:2.3", ""})
        EXPECT_THROW(StrToTimeMS(QString::fromUtf8(bad)), EConvertError) << bad;
}

TEST(UtilsConvert, SecondsSinceIsNeverNegative)
{
    // The clock moves on between this line and the calls, hence the tolerance of one second. A
    // moment in the future gives its distance as a positive number too.
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_NEAR(SecondsSince(now.addSecs(-90)), 90, 1);
    EXPECT_NEAR(SecondsSince(now.addSecs(90)), 90, 1);
}

TEST(UtilsConvert, FormatFileSizeUsesTheSystemDecimalSeparator)
{
    const QString sep = QLocale::system().decimalPoint();
    const auto expected = [&sep](const char* AText) { return QString::fromUtf8(AText).replace(u',', sep); };
    using U = TFileSizeUnit;
    // Auto moves to a larger unit only when the size is strictly above the threshold: 1536 / 1024
    // gives "1,500 KB", but exactly 1024 stays in bytes. With a fixed KB or GB, a size too small
    // for the unit shows as 1, so 10 bytes are "1 KB". MB keeps the fraction instead: 524288 /
    // 1048576 is "0,500 MB".
    const struct
    {
        qint64 Size;
        U Unit;
        const char* Expected;
    } cases[] = {
        {1536, U::Auto, "1,500 KB"},
        {1024, U::Auto, "1024,000 B"}, // thresholds are "above"
        {0, U::Auto, "0 B"},
        {-5, U::Auto, "-5,000 B"},
        {1048576, U::Auto, "1024,000 KB"},
        {1572864, U::Auto, "1,500 MB"},
        {3221225472LL, U::Auto, "3,000 GB"},
        {1099511627776LL, U::Auto, "1024,000 GB"},
        {0, U::Bytes, "0 B"},
        {5, U::Bytes, "5,000 B"},
        {0, U::KiloBytes, "0 KB"},
        {10, U::KiloBytes, "1 KB"},
        {-10, U::KiloBytes, "1 KB"},
        {2048, U::KiloBytes, "2,000 KB"},
        {0, U::MegaBytes, "0,000 MB"},
        {524288, U::MegaBytes, "0,500 MB"},
        {0, U::GigaBytes, "0 GB"},
        {5, U::GigaBytes, "1 GB"},
        {2147483648LL, U::GigaBytes, "2,000 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.Size, c.Unit), expected(c.Expected)) << c.Size << " unit " << int(c.Unit);
}

TEST(UtilsConvert, FormatSettingsOfTheProgram)
{
    const TFormatSettings& fs = GFormatSettings;
    EXPECT_EQ(fs.DecimalSeparator, u',');
    EXPECT_EQ(fs.ThousandSeparator, u'.');
    EXPECT_EQ(fs.DateSeparator, u'.');
    EXPECT_EQ(fs.TimeSeparator, u':');
    EXPECT_EQ(fs.ListSeparator, u';');
    EXPECT_EQ(fs.CurrencyString, QStringLiteral("\u20ac"));
    EXPECT_EQ(fs.CurrencyDecimals, 2);
    EXPECT_EQ(fs.ShortDateFormat, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(fs.LongTimeFormat, QStringLiteral("hh:mm:ss"));
    EXPECT_TRUE(fs.TimeAMString.isEmpty());
    EXPECT_EQ(fs.TwoDigitYearCenturyWindow, 50);
    // The size is asserted first because the index below would be out of range on a shorter list.
    // Index 2 is the third month.
    ASSERT_EQ(fs.LongMonthNames.size(), 12);
    EXPECT_EQ(fs.LongMonthNames[2], QStringLiteral("M\u00e4rz"));
    ASSERT_EQ(fs.LongDayNames.size(), 7);
}

} // namespace
