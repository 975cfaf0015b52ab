#pragma once

// Money of the ticket work in fixed point with four decimals, as the server's
// prices and the ticket buttons use it: 2,50 is 25000.

#include <QChar>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace zelvo {

constexpr qint64 KAmountScale = 10000;

// A decimal number written with ADecimal as its separator ("-12,5"), rounded
// half away from zero to four decimals; none for anything else.
std::optional<qint64> ParseAmount(const QString& AText, QChar ADecimal);

// The operating system's decimal separator.
QChar SystemDecimalPoint();

// A price as the server sends it: in the operating system's number format,
// or else in the program's own (decimal comma), so a German server is read on
// any system. Anything else raises EConvertError.
qint64 PriceToAmount(const QString& APrice);

// "0.00 €": two decimals (rounded half away from zero), ADecimal as the
// separator, a blank and the currency symbol.
QString FormatAmount(qint64 AAmount, QChar ADecimal = SystemDecimalPoint());

} // namespace zelvo
