// The main window's page "Verkäufe" and the sales journal of its purchases.

#include "OrvelClasses.h"
#include "OrvelDMUtils.h"
#include "OrvelErrors.h"
#include "OrvelFMXUtils.h"
#include "OrvelUtils.h"
#include "PirkoMainU.h"
#include "SalesJournal.h"
#include "SalesPage.h"
#include "SqliteDb.h"
#include "TAniIndicator.h"
#include "TListBox.h"
#include "TMultiView.h"
#include "TicketAmount.h"

#include <QDate>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelvo {

void TfrmMain::BuildSalesPage()
{
    auto* page = new QVBoxLayout(tiSales);
    page->setContentsMargins(0, 0, 0, 0);
    fraSales = new TfraSales(TicketBeleg, AniInd, tiSales);
    page->addWidget(fraSales);
    connect(ListBoxItemSales, &QPushButton::clicked, this, &TfrmMain::ListBoxItemSalesClick);
}

void TfrmMain::ListBoxItemSalesClick()
{
    MultiView1->hideMaster();
    fraSales->ShowDay(QDate::currentDate());
    SlideTo(tiSales);
}

namespace {

// A journal row of a purchase, without code.
TSale PurchaseRow(const QString& AKey, const QString& AMinutes, const QString& APrice,
                  const QString& AHotspot, const QString& ALogin)
{
    TSale sale;
    sale.Sold = TSalesJournal::Now();
    sale.HotspotId = AHotspot;
    sale.LogindataId = ALogin;
    sale.KindKey = AKey;
    sale.Minutes = AMinutes.toInt();
    sale.Price = Empty(APrice) ? 0 : PriceToAmount(APrice);
    return sale;
}

} // namespace

void TfrmMain::JournalPurchase()
{
    FSaleIds.clear();
    QList<TSale> sales;
    try {
        TSale sale = PurchaseRow(FPurchase->Kind.Key, FPurchase->Kind.Minutes, FPurchase->Kind.Price,
                                 FPurchase->HotspotId, FPurchase->LogindataId);
        for (int i = 0; i < TicketReceipt->Count(); ++i) {
            sale.Code = TicketReceipt->GetCellByName(i, QStringLiteral("Ticketcode"));
            sales.append(sale);
        }
        TSalesJournal(*GetConn()).Write(sales);
    } catch (const std::exception& e) {
        LogE(QStringLiteral("JournalPurchase:") + ExceptionMessage(e));
        Error(QStringLiteral("Die verkauften Tickets konnten nicht im Verkaufsjournal gespeichert werden. "
                             "Bitte die Ticketcodes notieren."));
        return;
    }
    for (const TSale& sale : sales)
        FSaleIds.append(sale.Id);
}

void TfrmMain::JournalUnknownPurchase()
{
    if (!FPurchase)
        return;
    QList<TSale> row;
    try {
        TSale sale = PurchaseRow(FPurchase->Kind.Key, FPurchase->Kind.Minutes, FPurchase->Kind.Price,
                                 FPurchase->HotspotId, FPurchase->LogindataId);
        sale.Outcome = TSaleOutcome::Unknown;
        sale.Tickets = FPurchase->Count;
        row.append(sale);
        TSalesJournal(*GetConn()).Write(row);
        LogI(QStringLiteral("JournalUnknownPurchase:%1 x kind %2").arg(sale.Tickets).arg(sale.KindKey));
    } catch (const std::exception& e) {
        // The operator is told that the outcome is unknown all the same.
        LogE(QStringLiteral("JournalUnknownPurchase:") + ExceptionMessage(e));
    }
}

void TfrmMain::JournalPrintState(TPrintState AState)
{
    try {
        TSalesJournal(*GetConn()).SetPrintState(FSaleIds, AState);
    } catch (const std::exception& e) {
        LogE(QStringLiteral("JournalPrintState:") + ExceptionMessage(e));
    }
}

} // namespace zelvo
