/*
 * Turns memo text into printable text by replacing each bracketed expression with its value.
 * expandMemoText cuts the text at the brackets, evaluate resolves the name inside to a QVariant,
 * and valueText writes that value in the display format or the locale's form. A variable holding
 * an expression sends evaluate back into expandMemoText, with the variables removed so that this
 * goes only one level deep. Field values depend on the record the data set stands on, which the
 * caller must select first.
 */
#include "ReportExpression.h"

#include "ReportError.h"
#include "UserDataSet.h"

#include <QLocale>
#include <QRegularExpression>

namespace zelvo {

namespace {

// Fills with zeros up to the width but never cuts: 7 at width 2 gives "07", while 123 at width 2
// stays "123".
QString padded(int AValue, int AWidth)
{
    return QStringLiteral("%1").arg(AValue, AWidth, 10, QLatin1Char('0'));
}

// The display format reaches dates and times only. Doubles and floats follow the locale, and every
// other type, including an already expanded variable, passes through toString.
QString valueText(const QVariant& AValue, const QString& ADisplayFormat)
{
    const QLocale locale;
    switch (AValue.typeId()) {
    case QMetaType::QDate:
        return ADisplayFormat.isEmpty() ? locale.toString(AValue.toDate(), QLocale::ShortFormat)
                                        : formatDateTime(ADisplayFormat, AValue.toDate().startOfDay());
    case QMetaType::QTime:
        // formatDateTime needs a full date and time, so a bare time is put on a fixed day. Date
        // letters in its mask would print that day.
        return ADisplayFormat.isEmpty()
                   ? locale.toString(AValue.toTime(), QLocale::LongFormat)
                   : formatDateTime(ADisplayFormat, QDateTime(QDate(1899, 12, 30), AValue.toTime()));
    case QMetaType::QDateTime:
        return ADisplayFormat.isEmpty() ? locale.toString(AValue.toDateTime(), QLocale::ShortFormat)
                                        : formatDateTime(ADisplayFormat, AValue.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return locale.toString(AValue.toDouble());
    default:
        return AValue.toString();
    }
}

// The order of the tests is the precedence: built-in names, then variables, then data set fields.
// A variable called "Date" is therefore never reached.
QVariant evaluate(const QString& AExpression, const ExpressionContext& AContext)
{
    const QString expression = AExpression.trimmed();
    auto is = [&](const char* AName) {
        return expression.compare(QLatin1String(AName), Qt::CaseInsensitive) == 0;
    };
    if (is("Date"))
        return AContext.now.date();
    if (is("Time"))
        return AContext.now.time();
    if (is("PAGE") || is("PAGE#"))
        return AContext.page;
    if (is("TOTALPAGES") || is("TOTALPAGES#"))
        return AContext.totalPages;
    // The map's own lookup is case-sensitive, so the keys are compared one by one. Of two keys
    // that differ only in case, the first in key order wins.
    if (AContext.variables)
        for (auto it = AContext.variables->cbegin(); it != AContext.variables->cend(); ++it) {
            if (it.key().compare(expression, Qt::CaseInsensitive) != 0)
                continue;
            if (!it->isExpression)
                return it->text;
            // The copy without variables stops a variable that names itself from recursing
            // forever; such a name ends in the unknown expression error instead.
            ExpressionContext inner = AContext;
            inner.variables = nullptr;
            return expandMemoText(it->text, QString(), inner);
        }

    // Group 1 is the data set name up to the first dot, group 2 a quoted field, group 3 a bare
    // one. TicketDaten."Ticketcode" fills groups 1 and 2. A field name with spaces or dots needs
    // the quotes.
    static const QRegularExpression fieldPattern(QStringLiteral(R"re(^([^."]+)\.\s*(?:"([^"]+)"|(\w+))$)re"));
    const auto match = fieldPattern.match(expression);
    if (match.hasMatch()) {
        const QString dataSetName = match.captured(1).trimmed();
        const QString field = match.hasCaptured(2) ? match.captured(2) : match.captured(3);
        // Calling an empty std::function would throw std::bad_function_call, so a missing lookup
        // counts as an unknown data set.
        UserDataSet* dataSet = AContext.findDataSet ? AContext.findDataSet(dataSetName) : nullptr;
        if (!dataSet)
            throw ETemplateError(QStringLiteral("Report.Prepare: unknown data set \"%1\" in [%2]")
                                     .arg(dataSetName, expression),
                                 QStringLiteral("der Ausdruck [%1] nennt die unbekannte Datenquelle „%2“")
                                     .arg(expression, dataSetName));
        if (!dataSet->hasField(field))
            throw ETemplateError(
                QStringLiteral("Report.Prepare: the data set \"%1\" has no field \"%2\"")
                    .arg(dataSet->name(), field),
                QStringLiteral("die Datenquelle „%1“ hat kein Feld „%2“").arg(dataSet->name(), field));
        return dataSet->value(field);
    }
    throw ETemplateError(QStringLiteral("Report.Prepare: unknown expression [%1]").arg(expression),
                         QStringLiteral("der Ausdruck [%1] ist unbekannt").arg(expression));
}

} // namespace

// With page 2 of 3, "Seite [PAGE] von [TOTALPAGES]" becomes "Seite 2 von 3". Plain text is copied
// unchanged, and one display format serves all the expressions of the memo.
QString expandMemoText(const QString& AText, const QString& ADisplayFormat, const ExpressionContext& AContext)
{
    QString result;
    qsizetype pos = 0;
    while (pos < AText.size()) {
        const qsizetype open = AText.indexOf(u'[', pos);
        // The first "]" ends the expression, even inside quotes. Both a missing "[" and an
        // unclosed one leave close at -1, and the rest is then copied as it stands.
        const qsizetype close = open < 0 ? -1 : AText.indexOf(u']', open + 1);
        if (close < 0) {
            result += QStringView(AText).mid(pos);
            break;
        }
        result += QStringView(AText).mid(pos, open - pos);
        // The value is appended and not scanned again, so brackets inside a field's data stay
        // plain text.
        result += valueText(evaluate(AText.mid(open + 1, close - open - 1), AContext), ADisplayFormat);
        pos = close + 1;
    }
    return result;
}

QString formatDateTime(const QString& AMask, const QDateTime& AValue)
{
    const QLocale locale;
    const QDate date = AValue.date();
    const QTime time = AValue.time();
    QString result;
    // Decides whether "m" or "mm" means minutes. In "hh:mm dd.mm" the hour sets it, the colon
    // leaves it alone and the first "mm" clears it, so 3 July 14:05 gives "14:05 03.07".
    bool afterHour = false;
    qsizetype i = 0;
    while (i < AMask.size()) {
        const QChar c = AMask.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype end = AMask.indexOf(c, i + 1);
            // A quote without its partner copies the rest of the mask.
            const qsizetype stop = end < 0 ? AMask.size() : end;
            result += QStringView(AMask).mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype run = 1;
        while (i + run < AMask.size() && AMask.at(i + run).toLower() == lower)
            ++run;
        const int n = int(run);
        switch (lower.unicode()) {
        case 'd':
            result += n == 1   ? QString::number(date.day())
                      : n == 2 ? padded(date.day(), 2)
                      : n == 3 ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                               : locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
            break;
        case 'm':
            if (afterHour && n <= 2)
                result += n == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            else
                result += n == 1   ? QString::number(date.month())
                          : n == 2 ? padded(date.month(), 2)
                          : n == 3 ? locale.monthName(date.month(), QLocale::ShortFormat)
                                   : locale.monthName(date.month(), QLocale::LongFormat);
            break;
        case 'y':
            result += n <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case 'h':
            result += n == 1 ? QString::number(time.hour()) : padded(time.hour(), 2);
            break;
        case 'n':
            result += n == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            break;
        case 's':
            result += n == 1 ? QString::number(time.second()) : padded(time.second(), 2);
            break;
        case 'z':
            result += n < 3 ? QString::number(time.msec()) : padded(time.msec(), 3);
            break;
        default:
            // Separators skip the reset below, which is what lets an hour still count across the
            // colon.
            result += QStringView(AMask).mid(i, run);
            i += run;
            continue;
        }
        afterHour = lower == u'h';
        i += run;
    }
    return result;
}

} // namespace zelvo
