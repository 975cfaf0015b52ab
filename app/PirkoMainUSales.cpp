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

// TicketBeleg is handed to the page's constructor, so CreateTicketWork, which creates that report,
// has to run before this.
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
    // The date is taken anew at each click, so a program left running past midnight opens the page
    // on the new day.
    fraSales->ShowDay(QDate::currentDate());
    SlideTo(tiSales);
}

void TfrmMain::JournalPurchase()
{
    // Clearing first means a failed write leaves no ids behind, so a later JournalPrintState
    // cannot mark the tickets of an earlier sale.
    FSaleIds.clear();
    QList<TSale> sales;
    try {
        const QString preis = TicketList->GetCellByName(CurrentTicketId, QStringLiteral("preis"));
        TSale sale;
        sale.Sold = TSalesJournal::Now();
        sale.HotspotId = GetVar(QStringLiteral("HotspotId"));
        sale.LogindataId = GetVar(QStringLiteral("SubUserLogindataId"));
        sale.KindKey = TicketList->GetCell(CurrentTicketId, 0);
        sale.Minutes = TicketList->GetCellByName(CurrentTicketId, QStringLiteral("minuten")).toInt();
        sale.Price = Empty(preis) ? 0 : PriceToAmount(preis);
        // One record serves as the pattern and only Code changes per row: three receipt rows give
        // three entries with the same time, kind and price. PurchaseReply has to fill
        // TicketReceipt beforehand.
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
    // Reached only when Write did not throw; the ids are taken from the same list that was passed
    // to it.
    for (const TSale& sale : sales)
        FSaleIds.append(sale.Id);
}

// A failure ends here with a log line. PrintTickets calls this inside its own try right after
// printing, where an escaping exception would report printed tickets as failed.
void TfrmMain::JournalPrintState(TPrintState AState)
{
    try {
        TSalesJournal(*GetConn()).SetPrintState(FSaleIds, AState);
    } catch (const std::exception& e) {
        LogE(QStringLiteral("JournalPrintState:") + ExceptionMessage(e));
    }
}

} // namespace zelvo
