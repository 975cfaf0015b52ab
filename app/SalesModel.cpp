/*
 * Turns the sales of a day into what the table, the workbook and the shift report show.
 * TSalesDay::Sum derives the stored counts and sums from Sales and has to run again whenever Sales
 * changes. The text functions stand outside the model so that other outputs word a row the same
 * way; TSalesModel::data only picks one of them per column. A row of unknown outcome stands for a
 * whole purchase, so the row functions for kind, code, amount and print state look at Outcome
 * first.
 */
#include "SalesModel.h"

#include "OrvelUtils.h"
#include "TicketAmount.h"

#include <QHash>

namespace zelvo {

// Clears the old results first, so it may run repeatedly. Example, newest first: 60 minutes at
// 35900, 30 minutes at 20000, 60 minutes at 35900. Kinds becomes 60 minutes (2, 71800), then 30
// minutes (1, 20000), and Total is 3 and 91800.
void TSalesDay::Sum()
{
    Kinds.clear();
    Total = TSalesSum();
    Unknown = 0;
    UnknownTickets = 0;
    // Maps a kind key to its position in Kinds; a position stays right when append moves the
    // elements, a pointer would not.
    QHash<QString, qsizetype> index;
    // Oldest first, so the kinds stand in the order of their first sale.
    for (auto sale = Sales.crbegin(); sale != Sales.crend(); ++sale) {
        // Not known to be sold: counted apart, never in the money.
        if (sale->Outcome == TSaleOutcome::Unknown) {
            ++Unknown;
            UnknownTickets += sale->Tickets;
            continue;
        }
        auto found = index.constFind(sale->KindKey);
        if (found == index.constEnd()) {
            // The size before the append is the position the new entry gets. Its caption comes
            // from the oldest sale of the kind, as later sales with the same key only add to it.
            found = index.insert(sale->KindKey, Kinds.size());
            Kinds.append({sale->KindKey, SaleKindText(sale->Minutes), 0, 0});
        }
        TSalesSum& kind = Kinds[*found];
        ++kind.Count;
        kind.Amount += sale->Price;
        ++Total.Count;
        Total.Amount += sale->Price;
    }
}

QString SaleKindText(int AMinutes)
{
    return QString::number(AMinutes) +
           (AMinutes == 1 ? QStringLiteral(" Minute") : QStringLiteral(" Minuten"));
}

QString SaleKindText(const TSale& ASale)
{
    const QString kind = SaleKindText(ASale.Minutes);
    return ASale.Outcome == TSaleOutcome::Unknown ? QStringLiteral("%1 × %2").arg(ASale.Tickets).arg(kind)
                                                  : kind;
}

QString SaleCodeText(const TSale& ASale)
{
    return ASale.Outcome == TSaleOutcome::Unknown ? QStringLiteral("Ergebnis unbekannt") : ASale.Code;
}

// Price is per ticket: an unknown purchase of 3 tickets at 35900 gives 107700, that is 10.77. This
// is the row's own amount; Sum leaves it out of the totals.
qint64 SaleAmount(const TSale& ASale)
{
    return ASale.Outcome == TSaleOutcome::Unknown ? ASale.Price * ASale.Tickets : ASale.Price;
}

QString SaleTimeText(const TSale& ASale)
{
    // In "2026-12-14 14:05:09.000" the time begins at position 11; a shorter stamp gives a shorter
    // or empty text.
    return ASale.Sold.mid(11, 8);
}

QString SalePrintStateText(const TSale& ASale)
{
    // The workbook's sum formula recognises unknown purchases by this text, so it must differ from
    // every text a sold ticket can get and hold no quote or spreadsheet wildcard.
    if (ASale.Outcome == TSaleOutcome::Unknown)
        return QStringLiteral("beim Server prüfen");
    QString text;
    switch (ASale.PrintState) {
    case TPrintState::Open:
        text = QStringLiteral("nicht gedruckt");
        break;
    case TPrintState::Preview:
        text = QStringLiteral("in der Vorschau");
        break;
    case TPrintState::Printed:
        text = QStringLiteral("gedruckt");
        break;
    case TPrintState::Failed:
        text = QStringLiteral("Druck fehlgeschlagen");
        break;
    }
    if (ASale.Reprints > 0)
        text += QStringLiteral(", %1× nachgedruckt").arg(ASale.Reprints);
    return text;
}

QString SaleAmountText(qint64 AAmount)
{
    return FormatAmount(AAmount, GFormatSettings.DecimalSeparator);
}

QString SaleCountText(int ACount)
{
    return QString::number(ACount) + (ACount == 1 ? QStringLiteral(" Ticket") : QStringLiteral(" Tickets"));
}

QString SaleSumText(const TSalesSum& ASum)
{
    return SaleCountText(ASum.Count) + QStringLiteral(": ") + SaleAmountText(ASum.Amount);
}

QString SaleUnknownText(int APurchases, int ATickets)
{
    return (APurchases == 1 ? QStringLiteral("1 Verkauf") : QStringLiteral("%1 Verkäufe").arg(APurchases)) +
           QStringLiteral(" (") + SaleCountText(ATickets) + QLatin1Char(')');
}

void TSalesModel::SetSales(QList<TSale> ASales)
{
    // The rows change only between the two reset calls, so attached views drop their old indexes
    // and read the row count anew.
    beginResetModel();
    FSales = std::move(ASales);
    endResetModel();
}

int TSalesModel::rowCount(const QModelIndex& AParent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return AParent.isValid() ? 0 : int(FSales.size());
}

int TSalesModel::columnCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : ColumnCount;
}

QVariant TSalesModel::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= FSales.size())
        return {};
    const TSale& sale = FSales[AIndex.row()];
    if (ARole == Qt::TextAlignmentRole)
        return AIndex.column() == ColPrice ? int(Qt::AlignRight | Qt::AlignVCenter)
                                           : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (ARole != Qt::DisplayRole && ARole != Qt::AccessibleTextRole)
        return {};
    switch (AIndex.column()) {
    case ColTime:
        return SaleTimeText(sale);
    case ColCode:
        return SaleCodeText(sale);
    case ColKind:
        return SaleKindText(sale);
    case ColPrice:
        return SaleAmountText(SaleAmount(sale));
    case ColPrintState:
        return SalePrintStateText(sale);
    default:
        return {};
    }
}

QVariant TSalesModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    // Row headers and other roles go to the base class, which numbers the rows from 1.
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    switch (ASection) {
    case ColTime:
        return QStringLiteral("Zeit");
    case ColCode:
        return QStringLiteral("Ticketcode");
    case ColKind:
        return QStringLiteral("Art");
    case ColPrice:
        return QStringLiteral("Preis");
    case ColPrintState:
        return QStringLiteral("Druck");
    default:
        return {};
    }
}

} // namespace zelvo
