/*
 * Converts between amount texts and whole numbers in ten-thousandths, without floating point, so
 * sums stay exact. ParseAmount is strict and reports failure by an empty result; PriceToAmount
 * tries it with two separators and throws if neither fits. FormatAmount goes the other way and
 * rounds to cents.
 */
#include "TicketAmount.h"

#include "Exceptions.h"
#include "OrvelUtils.h"

#include <QLocale>
#include <limits>

namespace zelvo {

namespace {

// The margin of one whole unit leaves room for four decimals and a rounding step, so the final
// value can't overflow.
constexpr qint64 KMaxWhole = std::numeric_limits<qint64>::max() / KAmountScale - 1;

} // namespace

std::optional<qint64> ParseAmount(const QString& AText, QChar ADecimal)
{
    const QString s = AText.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    qint64 whole = 0;
    int digits = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i, ++digits) {
        whole = whole * 10 + (s[i].unicode() - u'0');
        // Checked after each digit, so the next multiplication by ten stays in range as well.
        if (whole > KMaxWhole)
            return std::nullopt;
    }
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (i < s.size() && s[i] == ADecimal) {
        for (++i; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i, ++digits) {
            const int digit = s[i].unicode() - u'0';
            if (fractionDigits < 4)
                fraction = fraction * 10 + digit;
            else if (fractionDigits == 4)
                roundUp = digit >= 5;
            ++fractionDigits;
        }
    }
    // Rejects leftover characters, such as a thousands separator, and texts without a digit. ",5"
    // and "5," both pass.
    if (i != s.size() || digits == 0)
        return std::nullopt;
    // Pads to four decimals: "2,50" has read 50, which becomes 5000, and 2 * 10000 + 5000 gives
    // 25000.
    for (int d = fractionDigits; d < 4; ++d)
        fraction *= 10;
    const qint64 value = whole * KAmountScale + fraction + (roundUp ? 1 : 0);
    return negative ? -value : value;
}

QChar SystemDecimalPoint()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? u'.' : point.front();
}

qint64 PriceToAmount(const QString& APrice)
{
    if (const auto amount = ParseAmount(APrice, SystemDecimalPoint()))
        return *amount;
    if (const auto amount = ParseAmount(APrice, GFormatSettings.DecimalSeparator))
        return *amount;
    throw EConvertError(QStringLiteral("GetPriceStr:\"%1\" is not a valid amount.").arg(APrice));
}

QString FormatAmount(qint64 AAmount, QChar ADecimal)
{
    const bool negative = AAmount < 0;
    // Negated as unsigned, because the smallest qint64 has no positive counterpart.
    const quint64 magnitude = negative ? 0 - static_cast<quint64>(AAmount) : static_cast<quint64>(AAmount);
    // Adds half a cent before dividing: 25050 + 50 over 100 gives 251, shown as 2,51.
    const quint64 cents = (magnitude + KAmountScale / 200) / (KAmountScale / 100);
    return QStringLiteral("%1%2%3%4 %5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(ADecimal)
        .arg(cents % 100, 2, 10, QLatin1Char('0'))
        .arg(GFormatSettings.CurrencyString);
}

} // namespace zelvo
