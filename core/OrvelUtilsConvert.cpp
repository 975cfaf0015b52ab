/*
 * Turns numbers, dates, times and byte counts into text and back. Number and date conversions take
 * their separators from GFormatSettings at each call, while file sizes use the system locale. Most
 * parsers first map a blank text to zero or a null date, then check the shape with a regular
 * expression, and only then convert the pieces, leaving day and hour ranges to QDate and QTime.
 * The settings are read without a lock, so they must be in place before other threads convert.
 */
#include "Exceptions.h"
#include "OrvelUtils.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace zelvo {

// The member initialisers supply the separators from the start, but the month and day name lists
// stay empty until the result of DefaultFormatSettings is assigned.
TFormatSettings GFormatSettings;

namespace {

EConvertError NotValid(const QString& S, const char* AWhat)
{
    return EConvertError(QStringLiteral("'%1' is not a valid %2").arg(S, QLatin1String(AWhat)));
}

// Year as written: one or two digits lie in the hundred years that begin
// TwoDigitYearCenturyWindow years before the current year.
int ExpandYear(const QString& AYear)
{
    int y = AYear.toInt();
    if (AYear.size() <= 2) {
        // With a current year of 2025 and a window of 50 the pivot is 1975: "80" becomes 1980,
        // while "30" first becomes 1930, lies before the pivot and moves to 2030. A year of three
        // or four digits skips this and is taken literally.
        const int pivot = QDate::currentDate().year() - GFormatSettings.TwoDigitYearCenturyWindow;
        y += (pivot / 100) * 100;
        if (y < pivot)
            y += 100;
    }
    return y;
}

struct TParsedDateTime
{
    QDate Date;
    QTime Time;
    bool HasDate = false;
    bool HasTime = false;
};

// The patterns depend on the separators, which a program sets once: each thread compiles a
// pattern again only when they changed, not at every call.
const QRegularExpression& DateTimePattern()
{
    thread_local QChar date, time;
    thread_local QRegularExpression re;
    // The empty pattern marks the first call in this thread. The returned reference belongs to the
    // thread and changes when a later call finds other separators.
    if (re.pattern().isEmpty() || date != GFormatSettings.DateSeparator ||
        time != GFormatSettings.TimeSeparator) {
        date = GFormatSettings.DateSeparator;
        time = GFormatSettings.TimeSeparator;
        // Groups 1 to 3 are day, month and year, 4 to 7 hour, minute, second and fraction;
        // ParseDateTime relies on these numbers. The separators are escaped because a bare "."
        // would match any character.
        re.setPattern(QStringLiteral("^\\s*(?:(\\d{1,2})%1(\\d{1,2})(?:%1(\\d{1,4}))?)?\\s*"
                                     "(?:(\\d{1,2})%2(\\d{1,2})(?:%2(\\d{1,2})(?:[.,](\\d{1,3}))?)?)?\\s*$")
                          .arg(QRegularExpression::escape(date), QRegularExpression::escape(time)));
    }
    return re;
}

const QRegularExpression& FloatPattern()
{
    thread_local QChar decimal;
    thread_local QRegularExpression re;
    if (re.pattern().isEmpty() || decimal != GFormatSettings.DecimalSeparator) {
        decimal = GFormatSettings.DecimalSeparator;
        // At least one digit must stand before or after the separator, so "1," and ",5" pass and
        // "," does not. With the decimal comma "1.234,5" fails, because no thousands separator is
        // accepted.
        re.setPattern(QStringLiteral("^[+-]?(\\d+(%1\\d*)?|%1\\d+)([eE][+-]?\\d+)?$")
                          .arg(QRegularExpression::escape(decimal)));
    }
    return re;
}

// Day.month[.year] and/or hours:minutes[:seconds[.milliseconds]].
bool ParseDateTime(const QString& S, TParsedDateTime& AResult)
{
    const auto m = DateTimePattern().match(S);
    if (!m.hasMatch())
        return false;
    AResult.HasDate = m.hasCaptured(1);
    AResult.HasTime = m.hasCaptured(4);
    // Both halves of the pattern are optional, so a text of blanks matches it and is turned away
    // here.
    if (!AResult.HasDate && !AResult.HasTime)
        return false;
    if (AResult.HasDate) {
        // A date without a year, such as "24.12", falls in the current year.
        const int year = m.hasCaptured(3) ? ExpandYear(m.captured(3)) : QDate::currentDate().year();
        AResult.Date = QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
        // The pattern only limits the number of digits; a date such as 31.02. is rejected here.
        if (!AResult.Date.isValid())
            return false;
    }
    if (AResult.HasTime) {
        int ms = 0;
        if (m.hasCaptured(7)) {
            // ".5" is half a second, as everywhere else a fraction is read.
            ms = m.captured(7).leftJustified(3, u'0').toInt();
        }
        // When the seconds are absent, captured(6) is empty and toInt yields 0.
        AResult.Time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
        if (!AResult.Time.isValid())
            return false;
    } else {
        AResult.Time = QTime(0, 0);
    }
    return true;
}

// The date the platform counts days from; a time without a date lies on it.
QDate BaseDate()
{
    return QDate(1899, 12, 30);
}

} // namespace

TFormatSettings DefaultFormatSettings()
{
    TFormatSettings fs;
    const QLocale de(QLocale::German, QLocale::Germany);
    // Qt counts months from 1 and the lists from 0, so January has index 0; in the same way Qt's
    // day 1 is Monday.
    for (int i = 1; i <= 12; ++i) {
        fs.LongMonthNames << de.monthName(i, QLocale::LongFormat);
        fs.ShortMonthNames << de.monthName(i, QLocale::ShortFormat);
    }
    for (int i = 1; i <= 7; ++i) {
        fs.LongDayNames << de.dayName(i, QLocale::LongFormat);
        fs.ShortDayNames << de.dayName(i, QLocale::ShortFormat);
    }
    return fs;
}

// The comparison is exact and nothing is trimmed, so " 1" raises.
bool StrToBoolean(const QString& AString)
{
    if (AString == u"1" || AString == u"-1")
        return true;
    if (AString.isEmpty() || AString == u"0")
        return false;
    throw Exception(QStringLiteral("StrToBoolean:Invalid string:") + AString);
}

QString BooleanToStr(bool AValue)
{
    return AValue ? QStringLiteral("1") : QStringLiteral("0");
}

QString UBoolToStr(bool AValue)
{
    return BooleanToStr(AValue);
}

QString MyFloatToStr(double Value)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Negative zero also compares equal to 0, so no "-0" is written.
    if (Value == 0)
        return QStringLiteral("0");
    // 15 significant digits, then written fixed or with an exponent as the
    // general format does.
    const QString e = QString::number(std::fabs(Value), 'e', 14);
    // For 1234.5 the text is "1.23450000000000e+03": the digits shrink to "12345" and the exponent
    // is 3, which gives "1234" and "5", joined as "1234,5".
    const qsizetype ePos = e.indexOf(u'e');
    QString digits = e.left(ePos).remove(u'.');
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    const int exp = e.mid(ePos + 1).toInt();
    const QChar sep = GFormatSettings.DecimalSeparator;
    QString r;
    if (exp < 15 && exp >= -5) {
        QString intPart, frac;
        if (exp >= 0) {
            // Restores the zeros stripped above: 1200 has the digits "12" and exponent 3, and is
            // padded to "1200".
            intPart = digits.left(exp + 1).leftJustified(exp + 1, u'0');
            frac = digits.mid(exp + 1);
        } else {
            intPart = QStringLiteral("0");
            // For 0.05 the digits are "5" and the exponent is -2, so one zero goes in front and
            // the result is "0,05".
            frac = QString(-exp - 1, u'0') + digits;
        }
        r = frac.isEmpty() ? intPart : intPart + sep + frac;
    } else {
        // Reached from 1E15 upwards and below 0.00001; 0.0000015 becomes "1,5E-6".
        r = digits.left(1);
        if (digits.size() > 1)
            r += sep + digits.mid(1);
        r += u'E' + QString::number(exp);
    }
    return Value < 0 ? u'-' + r : r;
}

double MyStrToFloat(const QString& S)
{
    if (Empty(S))
        return 0.0;
    const QString t = TrimText(S);
    if (!FloatPattern().match(t).hasMatch())
        throw NotValid(S, "floating point value");
    QString c = t;
    c.replace(GFormatSettings.DecimalSeparator, u'.');
    bool ok = false;
    const double v = c.toDouble(&ok);
    // The pattern sets no limit on the exponent, so a text of the right shape can still be out of
    // range for a double.
    if (!ok)
        throw NotValid(S, "floating point value");
    return v;
}

double FloatRound(double AValue, int ADigit)
{
    if (ADigit < -20 || ADigit > 20)
        throw Exception(QStringLiteral("FloatRound:Invalid argument ADigit=%1").arg(ADigit));
    // Scaled by an exact power of ten (a multiplication by 0.01 would not be
    // exact); nearbyint rounds halves to the even neighbour.
    const long double scale = std::pow(10.0L, static_cast<long double>(std::abs(ADigit)));
    const long double v = static_cast<long double>(AValue);
    // Halves that are exact in binary show the rule: 0.125 with two digits scales to 12.5 and
    // gives 0.12, 0.375 scales to 37.5 and gives 0.38.
    if (ADigit >= 0)
        return static_cast<double>(std::nearbyint(v * scale) / scale);
    // A negative ADigit rounds before the decimal point: 1250 with -2 becomes 12.5, then 12, then
    // 1200.
    return static_cast<double>(std::nearbyint(v / scale) * scale);
}

QString FloatRoundToString(double AValue, int ADigit)
{
    // Whole numbers bypass MyFloatToStr, which would write 1E15 with an exponent instead of all
    // its digits.
    if (ADigit == 0) {
        double r = FloatRound(AValue, 0);
        if (r == 0)
            r = 0; // no "-0"
        return QString::number(r, 'f', 0);
    }
    return MyFloatToStr(FloatRound(AValue, ADigit));
}

QString MyDateTimeToStr(const QDateTime& DateTime)
{
    if (!DateTime.isValid())
        return QString();
    const QChar ds = GFormatSettings.DateSeparator;
    const QChar ts = GFormatSettings.TimeSeparator;
    const QDate d = DateTime.date();
    QString r = QStringLiteral("%1%2%3%2%4")
                    .arg(d.day(), 2, 10, QChar(u'0'))
                    .arg(ds)
                    .arg(d.month(), 2, 10, QChar(u'0'))
                    .arg(d.year(), 4, 10, QChar(u'0'));
    const QTime t = DateTime.time();
    // The comparison includes milliseconds, though they are not printed: half a second after
    // midnight still gives " 00:00:00".
    if (t != QTime(0, 0))
        r += QStringLiteral(" %1%2%3%2%4")
                 .arg(t.hour(), 2, 10, QChar(u'0'))
                 .arg(ts)
                 .arg(t.minute(), 2, 10, QChar(u'0'))
                 .arg(t.second(), 2, 10, QChar(u'0'));
    return r;
}

QDateTime MyStrToDateTime(const QString& S)
{
    // "00.00.0000" counts as the zero date. "00:00" does not, since the colon remains, and is read
    // as midnight on the base date.
    if (Empty0(S))
        return QDateTime();
    TParsedDateTime p;
    if (!ParseDateTime(S, p))
        throw NotValid(S, "date and time");
    // "10:30" alone becomes 30.12.1899 10:30.
    return QDateTime(p.HasDate ? p.Date : BaseDate(), p.Time);
}

QDate MyStrToDate(const QString& S)
{
    if (Empty0(S))
        return QDate();
    TParsedDateTime p;
    // A time is refused even when it is midnight, so nothing the user wrote is dropped silently.
    if (!ParseDateTime(S, p) || !p.HasDate || p.HasTime)
        throw NotValid(S, "date");
    return p.Date;
}

QTime StrToTimeMS(const QString& ATime)
{
    // The last part is a count of milliseconds, not a fraction: "1:02:03.5" means 5 ms here, but
    // 500 ms in ParseDateTime.
    static const QRegularExpression separators(QStringLiteral("[:.]"));
    const QStringList parts = ATime.split(separators);
    if (parts.size() != 4)
        throw NotValid(ATime, "time");
    int v[4];
    for (int i = 0; i < 4; ++i) {
        // IsNumeric also rejects empty parts and signs. The ranges are left to QTime, which
        // refuses an hour of 25.
        if (!IsNumeric(parts[i]) || parts[i].size() > 3)
            throw NotValid(ATime, "time");
        v[i] = parts[i].toInt();
    }
    const QTime t(v[0], v[1], v[2], v[3]);
    if (!t.isValid())
        throw NotValid(ATime, "time");
    return t;
}

qint64 SecondsSince(const QDateTime& AThen)
{
    // The absolute value keeps the result from going negative when AThen lies in the future, for
    // instance after the clock was set back.
    return qAbs(AThen.secsTo(QDateTime::currentDateTime()));
}

QString FormatFileSize(qint64 Size, TFileSizeUnit FileSizeUnit)
{
    constexpr qint64 KB = 1024;
    constexpr qint64 MB = 1048576;
    constexpr qint64 GB = 1073741824;
    const QString sep = QLocale::system().decimalPoint();
    const auto fmt = [&sep](double AValue, const char* AUnit) {
        return QString::number(AValue, 'f', 3).replace(u'.', sep) + u' ' + QLatin1String(AUnit);
    };
    const double s = static_cast<double>(Size);
    switch (FileSizeUnit) {
    case TFileSizeUnit::Auto:
        // A unit is used only above its own size: exactly 1024 bytes are still shown in B, while
        // 1536 bytes give 1.5 KB with three decimals.
        if (Size > GB)
            return fmt(s / GB, "GB");
        if (Size > MB)
            return fmt(s / MB, "MB");
        if (Size > KB)
            return fmt(s / KB, "KB");
        return Size == 0 ? QStringLiteral("0 B") : fmt(s, "B");
    case TFileSizeUnit::Bytes:
        return Size == 0 ? QStringLiteral("0 B") : fmt(s, "B");
    case TFileSizeUnit::KiloBytes:
        if (Size == 0)
            return QStringLiteral("0 KB");
        // A small file is shown as "1 KB" so that it cannot be mistaken for an empty one; the GB
        // case works alike.
        return Size < KB ? QStringLiteral("1 KB") : fmt(s / KB, "KB");
    case TFileSizeUnit::MegaBytes:
        return fmt(s / MB, "MB");
    case TFileSizeUnit::GigaBytes:
        if (Size == 0)
            return QStringLiteral("0 GB");
        return Size < GB ? QStringLiteral("1 GB") : fmt(s / GB, "GB");
    }
    return QString();
}

} // namespace zelvo
