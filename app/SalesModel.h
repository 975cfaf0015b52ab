#pragma once

// A day of the sales journal as the page "Verkäufe" shows it: the rows for the
// table, the counts and sums per ticket kind and in total, and the German texts
// of each cell (shared by the table, the CSV and the PDF export).

#include "SalesJournal.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>

namespace zelvo {

// The count and sum of one ticket kind (or of the whole day).
struct TSalesSum
{
    QString KindKey;
    QString Kind; // "60 Minuten"
    int Count = 0;
    qint64 Amount = 0; // fixed point, four decimals
};

struct TSalesDay
{
    QDate Day;
    QList<TSale> Sales;     // newest first
    QList<TSalesSum> Kinds; // in the order the kinds were first sold that day
    TSalesSum Total;        // the sold tickets; purchases of unknown outcome are not in it
    // Purchases whose outcome is unknown, and the tickets they asked for.
    int Unknown = 0;
    int UnknownTickets = 0;

    // Fills Kinds and Total from Sales.
    void Sum();
};

// "60 Minuten", "1 Minute".
QString SaleKindText(int AMinutes);
// The kind of a row: "60 Minuten", or "3 × 60 Minuten" for a purchase of unknown outcome.
QString SaleKindText(const TSale& ASale);
// The code of a row; "Ergebnis unbekannt" for a purchase of unknown outcome.
QString SaleCodeText(const TSale& ASale);
// The amount of a row: the ticket's price, or what the purchase of unknown outcome would cost.
qint64 SaleAmount(const TSale& ASale);
// "14:05:09" of the sale's time stamp.
QString SaleTimeText(const TSale& ASale);
// "gedruckt", "in der Vorschau", "Druck fehlgeschlagen", "nicht gedruckt",
// followed by ", 2× nachgedruckt" when reprinted; "beim Server prüfen" for a
// purchase of unknown outcome.
QString SalePrintStateText(const TSale& ASale);
// "3,59 €": German fixed point whatever the system's locale.
QString SaleAmountText(qint64 AAmount);
// "3 Tickets", "1 Ticket".
QString SaleCountText(int ACount);
// "3 Tickets: 10,77 €"
QString SaleSumText(const TSalesSum& ASum);
// "1 Verkauf (3 Tickets)", "2 Verkäufe (4 Tickets)": the purchases of unknown outcome.
QString SaleUnknownText(int APurchases, int ATickets);

class TSalesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        ColTime,
        ColCode,
        ColKind,
        ColPrice,
        ColPrintState,
        ColumnCount
    };

    explicit TSalesModel(QObject* AParent = nullptr) : QAbstractTableModel(AParent) {}

    void SetSales(QList<TSale> ASales);
    const QList<TSale>& Sales() const { return FSales; }

    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;

private:
    QList<TSale> FSales;
};

} // namespace zelvo
